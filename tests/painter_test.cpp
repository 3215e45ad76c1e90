// The painter's bytes, fed to libvterm, must leave the terminal showing
// exactly the cell model (its 24-row view where the window has 24 rows),
// whatever changed between updates, on every terminal type the key decoder
// learns.
#include "doors/term/painter.h"

#include <gtest/gtest.h>

#ifndef KORVALEN_HAVE_VTERM

TEST(Painter, NeedsLibvterm) {
  GTEST_SKIP() << "libvterm not found (install libvterm-dev): the painter is not tested";
}

#else

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "doors/term/notice.h"
#include "painter_changes.h"
#include "test_support.h"
#include "vterm_judge.h"
#include "xterm_caps.h"

namespace korvalen::testing {
namespace {

struct Kind {
  std::string name;
  Capabilities caps;
};

// The terminal types the key decoder learns, from this machine's terminfo,
// and two that lack what most have: an alternate screen (linux) and el.
std::vector<Kind> kinds() {
  std::vector<Kind> out;
  for (const char* type :
       {"xterm", "xterm-256color", "screen", "tmux", "linux", "vt100", "vt220", "rxvt", "ansi", "cons25",
        "sun", "mach"}) {
    std::optional<Capabilities> caps = Capabilities::of_type(type);
    if (!caps) {
      ADD_FAILURE() << "no terminfo description of " << type;
      continue;
    }
    // libvterm takes a form feed as a line feed, as a VT100 does; the sun
    // console clears the screen with it.
    if (caps->str(Cap::clear) == "\f") caps->set(Cap::clear, "\x1b[H\x1b[J");
    out.push_back({type, *caps});
  }
  Capabilities no_el = xterm_like();
  for (Cap c : {Cap::el, Cap::el1, Cap::ed}) no_el.set(c, "");
  out.push_back({"xterm without el", no_el});
  return out;
}

TEST(Painter, EachCapabilityIsTheStringOfItsTerminfoName) {
  // The table is read from the description's fields in the order of Cap;
  // each must be what its terminfo name gives, less its padding.
  auto without_padding = [](std::string s) {
    for (size_t at; (at = s.find("$<")) != std::string::npos;) s.erase(at, s.find('>', at) + 1 - at);
    return s;
  };
  for (const char* type : {"xterm-256color", "linux", "vt100", "rxvt", "sun", "cons25"}) {
    std::string why;
    ASSERT_TRUE(terminfo::load(type, -1, why)) << why;
    const Capabilities caps = Capabilities::from_terminfo();
    for (int i = 0; i < static_cast<int>(Cap::Count); ++i) {
      const Cap c = static_cast<Cap>(i);
      const char* s = terminfo::string(Capabilities::name(c));
      EXPECT_EQ(caps.str(c), s != nullptr ? without_padding(s) : "") << type << " " << Capabilities::name(c);
    }
    terminfo::unload();
  }
}

// The window's bottom-right cell is never written where writing the last
// column wraps at once (it would scroll); libvterm holds the wrap, as many
// terminals said to wrap at once do, so it is not judged there.
bool corner_written(const Capabilities& caps, int rows) {
  return !caps.am || caps.xenl || rows > Screen::Rows;
}

TEST(Painter, EveryUpdateLeavesTheTerminalShowingTheModel) {
  // Random changes, in windows of 25 and of 24 rows, exactly 80 wide and
  // wider, the window resized now and then.
  const std::pair<int, int> windows[] = {{25, 80}, {24, 80}, {30, 100}, {24, 81}, {25, 80}};
  for (const Kind& kind : kinds()) {
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Painter painter(kind.caps, true);
    // Told which rows changed, as the terminal console tells it: the same
    // bytes as reading every row again.
    Painter told(kind.caps, true);
    Judge term(25, 80);
    Screen s;
    for (auto [rows, cols] : windows) {
      painter.set_size(rows, cols);
      told.set_size(rows, cols);
      term.resize(rows, cols);
      for (int step = 0; step < 300; ++step) {
        random_change(s, pick);
        std::string out, out_told;
        painter.paint(s, out);
        told.paint(s, out_told, s.take_dirty());
        term.feed(out);
        const std::string where = kind.name + " " + std::to_string(cols) + "x" + std::to_string(rows) +
                                  " step " + std::to_string(step);
        ASSERT_EQ(term.differs(s, corner_written(kind.caps, rows)), "") << where;
        ASSERT_EQ(out_told, out) << where;
      }
    }
  }
}

TEST(Painter, EveryScreenChangeOfTheProgramIsExact) {
  // A run through the screens (help, both input screens and back, each
  // field, the results and back), painted before every key.
  for (const Kind& kind : kinds()) {
    for (auto size : {std::pair{25, 80}, std::pair{24, 80}, std::pair{25, 100}}) {
      // Not a structured binding: clang 14's lambdas cannot capture one.
      const int rows = size.first, cols = size.second;
      Painter painter(kind.caps, true);
      painter.set_size(rows, cols);
      Judge term(rows, cols);
      Session run;
      int n = 0;
      auto show = [&] {
        std::string out;
        painter.paint(run.con.screen(), out);
        term.feed(out);
        ASSERT_EQ(term.differs(run.con.screen(), corner_written(kind.caps, rows)), "")
            << kind.name << " " << cols << "x" << rows << ", before key " << ++n;
      };
      run.con.on_key = [&](uint16_t) { show(); };
      run.type("xx1").keys({k::F1, k::PgDn, k::Esc}).type("23");
      for (int i = 0; i < 3; ++i) run.keys({k::F7}).type("3");
      run.type("1\t40\t2\t5\t1\t4\r4\t10\r2\t45\r").keys({k::F7}).type("\r").keys({k::F7, k::F7, k::Esc});
      run.go();
      show();
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Painter, RowsThatMovedAreMovedNotWrittenAgain) {
  // Text moved three rows up or down, as from one input screen to the next,
  // in a window of the view's height and in a taller one (where rows pushed
  // below the view would stay in sight); the last row goes.
  for (int rows : {25, 30}) {
    for (int by : {-3, 3}) {
      const std::string where = std::to_string(rows) + " rows, moved by " + std::to_string(by);
      Painter painter(xterm_like(), true);
      painter.set_size(rows, 80);
      Judge term(rows, 80);
      Screen s;
      for (int r = 8; r < 16; ++r) text_at(s, r, 2, std::string(60, static_cast<char>('a' + r)) + "xyz");
      text_at(s, 24, 0, "the last row");
      std::string out;
      painter.paint(s, out);
      term.feed(out);
      Screen moved;
      for (int r = 8; r < 16; ++r)
        text_at(moved, r + by, 2, std::string(60, static_cast<char>('a' + r)) + "xyz");
      moved.set_cursor(0, 0);
      out.clear();
      painter.paint(moved, out);
      term.feed(out);
      EXPECT_EQ(term.differs(moved), "") << where;
      EXPECT_LT(out.size(), 40u) << where << ": " << ::testing::PrintToString(out);
      // And the next change starts from the right picture.
      text_at(moved, 12, 0, "x");
      moved.set_cursor(0, 0);
      out.clear();
      painter.paint(moved, out);
      term.feed(out);
      EXPECT_EQ(term.differs(moved), "") << where << ", then a cell";
    }
  }
}

TEST(Painter, TextThatGrowsOrShrinksInARowSlidesItsEndAlong) {
  // The end of a row's text that stays the same but moves is slid there by
  // dch or ich, after the cells before it are written; where that end is
  // short, or the terminal cannot slide it, the cells are written instead.
  const std::string e2 = "esc-exit  f6-chg recording speeds  f7-do another  f7-prev scrn  f2-start over";
  const std::string d2 = "esc-exit  f6-change recording speeds  f7-prev scrn  f2-start over";
  const std::string c5 = "and a longer speed.  the longer speed has the longer maximum recording";
  const std::string b5 = "and a shorter speed.  the shorter speed has the shorter maximum recording";
  const std::string b8 = "for videocasettes, sp is shorter than lp.  lp is shorter than slp.";
  const std::string c8 = "for videocasettes, slp is longer than lp.  lp is longer than sp.";
  const std::string b11 = "if you recorded the ENTIRE videocasette/dvd/cd at the SHORTER speed, you";
  const std::string c11 = "if you recorded the ENTIRE videocasette/dvd/cd at the LONGER speed, you";
  Capabilities no_slide = xterm_like();
  for (Cap c : {Cap::ich, Cap::dch, Cap::dch1}) no_slide.set(c, "");
  struct Case {
    const char* name;
    std::string from, to;
    Capabilities caps;
    int cursor;  // the cursor's column afterwards, where the bytes end
    std::string bytes;
  };
  const Case cases[] = {
      {"12 deleted", e2, d2, xterm_like(), 36, "\x1b[15Cange recording speeds\x1b[12P"},
      {"12 inserted", d2, e2, xterm_like(), 48, "\x1b[15Cg recording speeds  f\x1b[12@7-do another"},
      {"3 deleted", b5, c5, xterm_like(), 50, "\x1b[6Clonger speed.  the longer speed has the long\x1b[3P"},
      {"1 deleted, by dch1", b11, c11, xterm_like(), 58, "\x1b[54CLONG\x1b[P"},
      {"without dch", e2, d2, no_slide, 65,
       "\x1b[15Cange recording speeds  f7-prev scrn  f2-start over\x1b[K"},
      {"an end too short to pay", b8, c8, xterm_like(), 66, "\x1b[20Clp is long\x1b[19Clonger than sp.  "},
  };
  for (const Case& c : cases) {
    Painter painter(c.caps, true);
    painter.set_size(25, 80);
    Judge term(25, 80);
    Screen s;
    text_at(s, 0, 0, c.from);
    s.set_cursor(0, 0);
    std::string out;
    painter.paint(s, out);
    term.feed(out);
    text_at(s, 0, 0, c.to + std::string(80 - c.to.size(), ' '));
    s.set_cursor(0, c.cursor);
    out.clear();
    painter.paint(s, out);
    term.feed(out);
    EXPECT_EQ(term.differs(s), "") << c.name;
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

TEST(Painter, FromTheResultsBackToTheRunTimeInFewerBytesThanTheYardstick) {
  // F7 on the results screen (e) back to the run-time screen (d), as the
  // program draws them: the key row's end slides 12 cells left, and the
  // rows to be blank are erased from where the cursor gets to soonest.
  // The bare ncurses program of bench/ sends 163 bytes for this change.
  Painter painter(xterm_like(), true);
  painter.set_size(25, 80);
  Judge term(25, 80);
  Session run;
  std::string out;
  auto show = [&] {
    out.clear();
    painter.paint(run.con.screen(), out);
    term.feed(out);
  };
  std::string before;  // row 15 as the last key found it
  run.con.on_key = [&](uint16_t) {
    show();
    before = run.row(15);
  };
  run.type("1231\t40\r4\t10\r2\t45\r").keys({k::F7});
  run.go();
  ASSERT_NE(before.find("program total recording time =  2:45"), std::string::npos);
  show();
  ASSERT_NE(run.row(5).find("the total run time of the program"), std::string::npos);
  EXPECT_EQ(term.differs(run.con.screen()), "");
  EXPECT_NE(out.find("ange recording speeds\x1b[12P"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.find("\r\x1b[K\x1b[7B\x1b[K"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_LE(out.size(), 163u) << ::testing::PrintToString(out);
}

TEST(Painter, TheBytesOfARunAreTheOnesRecorded) {
  // Where two ways cost the same (the rows drawn or scrolled, which erase,
  // which motion), the terminal shows the same either way, so the judge above
  // cannot tell which was sent: this holds the painter to the choices it has
  // made so far. A change meant to send other bytes, or to make other random
  // changes, records the new figures here.
  auto without = [](std::initializer_list<Cap> caps) {
    Capabilities c = xterm_like();
    for (Cap cap : caps) c.set(cap, "");
    return c;
  };
  Capabilities wraps_at_once = xterm_like();
  wraps_at_once.xenl = false;
  struct Case {
    const char* name;
    Capabilities caps;
    size_t bytes;
    uint64_t hash;
  };
  // clang-format off
  const Case cases[] = {
      {"xterm",              xterm_like(),                                    49592, 0xebde39ba5f4cb831},
      {"no el, el1, ed",     without({Cap::el, Cap::el1, Cap::ed}),           68872, 0x07bb104da40b3207},
      {"one step at a time", without({Cap::cuf, Cap::cub, Cap::cud, Cap::cuu,
                                      Cap::hpa, Cap::vpa}),                   51305, 0x02bc0b63676274ab},
      {"il1 and dl1 alone",  without({Cap::il, Cap::dl}),                     51426, 0x6d91379651dd014b},
      {"wraps at once",      wraps_at_once,                                   49975, 0x02cabd240bdf6bfb},
      {"no ich, dch, dch1",  without({Cap::ich, Cap::dch, Cap::dch1}),        50276, 0xcece42bf6079a485},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::mt19937 rng(11);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Painter painter(c.caps, true);
    Screen s;
    size_t bytes = 0;
    uint64_t hash = 14695981039346656037u;  // FNV-1a over every paint, its length first
    auto add = [&hash](uint64_t b) { hash = (hash ^ b) * 1099511628211u; };
    for (auto [rows, cols] : {std::pair{25, 80}, std::pair{24, 80}, std::pair{30, 100}}) {
      painter.set_size(rows, cols);
      for (int step = 0; step < 300; ++step) {
        random_change(s, pick);
        std::string out;
        painter.paint(s, out);
        bytes += out.size();
        add(out.size());
        for (char ch : out) add(static_cast<uint8_t>(ch));
      }
    }
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(hash, c.hash) << c.name;
  }
}

TEST(Painter, ADigitTypedSendsTheDigitAlone) {
  Painter painter(xterm_like(), true);
  painter.set_size(25, 80);
  Screen s;
  text_at(s, 11, 0, "could record for a maximum of    hours");
  s.set_cursor(11, 30);
  std::string out;
  painter.paint(s, out);
  s.put_glyph('2');
  out.clear();
  painter.paint(s, out);
  EXPECT_EQ(out, "2");
  // Nothing changed: nothing sent.
  out.clear();
  painter.paint(s, out);
  EXPECT_EQ(out, "");
}

TEST(Painter, ALoneCellCostsNoMoreThanTheTerminalsOwnMotionToIt) {
  // From the home position to every cell: never more than the cell itself
  // after cup, nor, on the same row, after hpa or cuf. (A terminal that
  // counts from 0 is made up, so libvterm does not judge it.)
  Capabilities zero_based = xterm_like();
  zero_based.set(Cap::cup, "\x1b[%p1%d;%p2%dH");
  zero_based.set(Cap::hpa, "\x1b[%p1%dG");
  for (const Kind& kind : {Kind{"xterm", xterm_like()}, Kind{"counted from 0", zero_based}}) {
    Painter painter(kind.caps, true);
    painter.set_size(25, 80);
    Judge term(25, 80);
    auto filled = [&](Cap c, int a, int b = 0) {
      const size_t n = kind.caps.fill(c, a, b).size();
      return n == 0 ? SIZE_MAX : n;
    };
    Screen s;
    std::string out;
    painter.paint(s, out);
    term.feed(out);
    for (int row = 0; row < 25; ++row) {
      for (int col = 1; col < 79; ++col) {
        s.set_cursor(row, col);
        s.put_glyph('x');
        out.clear();
        painter.paint(s, out);
        term.feed(out);
        if (kind.name == "xterm") {
          ASSERT_EQ(term.differs(s), "") << kind.name;
        }
        size_t most = filled(Cap::cup, row, col);
        if (row == 0) most = std::min({most, filled(Cap::hpa, col), filled(Cap::cuf, col)});
        ASSERT_LE(out.size(), most + 1) << kind.name << ": row " << row + 1 << " column " << col + 1;
        // Back as it was, the cursor home.
        s.set_cursor(row, col);
        s.put_glyph(' ');
        s.set_cursor(0, 0);
        out.clear();
        painter.paint(s, out);
        term.feed(out);
      }
    }
  }
}

TEST(Painter, TheViewOf24RowsFollowsTheCursorOntoRow25AndBack) {
  Painter painter(xterm_like(), true);
  painter.set_size(24, 80);
  Judge term(24, 80);
  Screen s;
  text_at(s, 0, 0, "first row");
  text_at(s, 24, 0, "tape:  see screen line 2");
  for (int row : {3, 24, 10}) {
    s.set_cursor(row, 5);
    std::string out;
    painter.paint(s, out);
    term.feed(out);
    EXPECT_EQ(painter.top(), row == 24 ? 1 : 0);
    EXPECT_EQ(term.at(0, 0), row == 24 ? U' ' : U'f');
    EXPECT_EQ(term.at(23, 0), row == 24 ? U't' : U' ');
    EXPECT_EQ(term.differs(s), "") << "cursor on row " << row + 1;
  }
}

TEST(Painter, AnyWindowSizeTheKernelReports) {
  // A window of 32768 rows or columns and more draws as any larger window
  // does: the screen at the top left.
  Screen s;
  text_at(s, 4, 10, "some text");
  s.set_cursor(6, 7);
  std::string small_window, huge;
  for (auto [rows, cols, out] : {std::tuple{26, 81, &small_window}, std::tuple{32768, 65535, &huge}}) {
    Painter painter(xterm_like(), true);
    painter.set_size(rows, cols);
    EXPECT_TRUE(painter.fits());
    painter.paint(s, *out);
  }
  EXPECT_EQ(huge, small_window);
  for (auto [rows, cols, fits] :
       {std::tuple{24, 80, true}, std::tuple{23, 80, false}, std::tuple{24, 79, false},
        std::tuple{65535, 79, false}, std::tuple{0, 0, false}}) {
    Painter painter(xterm_like(), true);
    painter.set_size(rows, cols);
    EXPECT_EQ(painter.fits(), fits) << cols << "x" << rows;
  }
}

TEST(Painter, TheNoticeFitsItsWindow) {
  // Each sentence on lines of its own where they all fit so; else the size
  // needed and Esc first, on one row where there is one, and the window's
  // size after them where a row is left.
  struct Case {
    int rows, cols;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {23,
       80,
       {"korvalen needs a window of at least 80x24.", "This one is 80x23; please make it larger.",
        "Press Esc to quit."}},
      {10,
       20,
       {"korvalen needs a", "window of at least", "80x24.", "This one is 20x10;", "please make it", "larger.",
        "Press Esc to quit."}},
      {1,
       200,
       {"korvalen needs a window of at least 80x24. Press Esc to quit. This one is 200x1; please make it "
        "larger."}},
      {1, 80, {"korvalen needs a window of at least 80x24. Press Esc to quit. This one is 80x1."}},
      {2,
       80,
       {"korvalen needs a window of at least 80x24. Press Esc to quit.",
        "This one is 80x2; please make it larger."}},
      {1, 40, {"korvalen needs 80x24. Press Esc to quit."}},
      {2, 40, {"korvalen needs 80x24. Press Esc to quit.", "This one is 40x2; please make it larger."}},
      {3,
       40,
       {"korvalen needs a window of at least", "80x24. Press Esc to quit.",
        "This one is 40x3; please make it larger."}},
      {1, 20, {"80x24. Esc quits."}},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.cols) + "x" + std::to_string(c.rows);
    Painter painter(xterm_like(), true);
    painter.set_size(c.rows, c.cols);
    std::string out;
    painter.paint_notice(out);
    Judge term(c.rows, c.cols);
    term.feed(out);
    std::vector<std::string> shown;
    for (int r = 0; r < c.rows; ++r) {
      std::string row = term.text(r);
      row.erase(row.find_last_not_of(' ') + 1);
      shown.push_back(row);
    }
    std::vector<std::string> want = c.lines;
    want.resize(static_cast<size_t>(c.rows));
    EXPECT_EQ(shown, want) << size;
    // Drawn once for a size; again after a change of size.
    out.clear();
    painter.paint_notice(out);
    EXPECT_EQ(out, "") << size;
    painter.set_size(c.rows + 1, c.cols);
    painter.paint_notice(out);
    EXPECT_NE(out, "") << size;
  }
}

TEST(Painter, EveryWindowTooSmallIsToldTheSizeNeededAndHowToLeave) {
  // From the width where the shortest wording fits ("80x24. Esc quits."):
  // the size needed and how to leave on the first rows, and the window's own
  // size from the width where it fits beside or below them.
  for (int rows = 1; rows <= 30; ++rows) {
    for (int cols = 1; cols <= 200; ++cols) {
      if (rows >= MinRows && cols >= MinCols) continue;
      const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
      const std::vector<std::string> lines = notice_lines(rows, cols);
      ASSERT_LE(lines.size(), static_cast<size_t>(rows)) << size;
      std::string text;
      for (const std::string& line : lines) {
        ASSERT_LE(line.size(), static_cast<size_t>(cols)) << size << ": " << line;
        text += line + " ";
      }
      if (cols < 17) continue;
      EXPECT_NE(text.find("80x24."), std::string::npos) << size << ": " << text;
      EXPECT_TRUE(
          text.find("Press Esc to quit.") != std::string::npos ||
          text.find("Esc quits.") != std::string::npos)
          << size << ": " << text;
      const int own_from = rows == 1 ? 50 : rows == 2 ? 25 : 17;
      EXPECT_TRUE(cols < own_from || text.find("This one is " + size) != std::string::npos)
          << size << ": " << text;
    }
  }
}

TEST(Painter, WithoutUtf8EveryOddByteIsAQuestionMark) {
  Painter painter(xterm_like(), false);
  painter.set_size(25, 80);
  Screen s;
  text_at(s, 0, 0, "a\x01\xe9z");
  s.set_cursor(0, 4);
  std::string out;
  painter.paint(s, out);
  EXPECT_NE(out.find("a??z"), std::string::npos);
}

}  // namespace
}  // namespace korvalen::testing

#endif
