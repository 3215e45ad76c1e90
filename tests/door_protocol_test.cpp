// What the console tells a door to do next: every door (the terminal, the
// page, the in-memory console) is a loop over these answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/virtual_console.h"

namespace korvalen {
namespace {

const char* name(Next::Do d) {
  switch (d) {
    case Next::Hold:
      return "hold";
    case Next::Draw:
      return "draw";
    case Next::Feed:
      return "feed";
    case Next::End:
      return "end";
  }
  return "?";
}

// A stand-in program: 'p' pauses for one tick with the screen as it stands,
// then writes; 'q' ends; any other key is written.
struct Toy {
  explicit Toy(VirtualConsole& c) : con(c) {
    con.connect([this](uint16_t key) {
      try {
        const uint8_t c = key & 0xFF;
        if (c == 'p') {
          con.hold(con.ticks(), 1);
          con.write_string("after$");
        } else if (c == 'q') {
          con.terminate(3);
        } else {
          con.write_char(c);
        }
      } catch (const Terminated&) {
      }
    });
  }
  // The answers until the next Feed or End (that one included), each fed
  // `key` when it asks for one.
  std::vector<std::string> until_feed(uint16_t key = 0) {
    std::vector<std::string> seen;
    for (;;) {
      const Next n = con.next();
      std::string s = name(n.what);
      if (n.what == Next::Hold && n.begins) s += " begins";
      seen.push_back(s);
      if (n.what == Next::End) return seen;
      if (n.what == Next::Feed) {
        if (key != 0) con.feed(key);
        return seen;
      }
    }
  }
  VirtualConsole& con;
};

using Answers = std::vector<std::string>;

TEST(DoorProtocol, DrawsOnceBeforeEveryKeyAndNotAgainUntilOneIsFed) {
  VirtualConsole con;
  Toy toy(con);
  EXPECT_EQ(toy.until_feed(), (Answers{"draw", "feed"}));
  // Asked again without a key: nothing new to draw.
  EXPECT_EQ(toy.until_feed('a'), (Answers{"feed"}));
  EXPECT_EQ(toy.until_feed(), (Answers{"draw", "feed"}));
  con.redraw();  // the door's picture went stale
  EXPECT_EQ(toy.until_feed(), (Answers{"draw", "feed"}));
}

TEST(DoorProtocol, AHeldFrameIsShownToItsEndBeforeTheScreen) {
  VirtualConsole con;
  con.push_ticks({100, 100, 101, 101, 102});
  Toy toy(con);
  toy.until_feed();
  con.write_string("before$");
  toy.until_feed('p');  // holds from tick 100 for one tick
  // 100 and 101 are within the pause, 102 is past it.
  EXPECT_EQ(toy.until_feed(), (Answers{"hold begins", "hold", "hold", "draw", "feed"}));
  EXPECT_EQ(con.tick_reads(), 5u);
  EXPECT_FALSE(con.holding());
  EXPECT_EQ(con.screen().row_text(0).substr(0, 11), "beforeafter");
}

TEST(DoorProtocol, TheHeldFrameIsTheScreenAsThePauseBegan) {
  VirtualConsole con;
  con.push_ticks({100, 100});
  Toy toy(con);
  toy.until_feed();
  toy.until_feed('p');
  const Next n = con.next();
  ASSERT_EQ(n.what, Next::Hold);
  EXPECT_EQ(n.held->frame.row_text(0).substr(0, 5), "     ");
  EXPECT_EQ(con.screen().row_text(0).substr(0, 5), "after");
}

TEST(DoorProtocol, AnEndComesAfterThePauseBeforeIt) {
  VirtualConsole con;
  con.push_ticks({100, 100, 102});
  Toy toy(con);
  toy.until_feed();
  toy.until_feed('p');
  // Keys typed during the pause are the door's to keep; the next one fed ends.
  EXPECT_EQ(toy.until_feed('q'), (Answers{"hold begins", "draw", "feed"}));
  EXPECT_EQ(toy.until_feed(), (Answers{"end"}));
  EXPECT_EQ(con.ended()->status, 3);
}

TEST(DoorProtocol, TheInMemoryDoorRunsTheScriptToTheEnd) {
  VirtualConsole waits;
  Toy a(waits);
  waits.type("ab");
  EXPECT_EQ(waits.run(), std::nullopt);  // the script ran out, the program waits
  EXPECT_EQ(waits.screen().row_text(0).substr(0, 2), "ab");

  VirtualConsole ends;
  Toy b(ends);
  std::vector<std::string> held;
  ends.on_hold = [&](const HeldFrame& h) { held.push_back(h.frame.row_text(0).substr(0, 6)); };
  ends.type("xpqy");
  EXPECT_EQ(ends.run(), 3);
  EXPECT_EQ(held, (std::vector<std::string>{"x     "}));
  EXPECT_EQ(ends.screen().row_text(0).substr(0, 7), "xafter ");
  EXPECT_EQ(ends.keys_left(), 1u);  // nothing is fed after the end
}

}  // namespace
}  // namespace korvalen
