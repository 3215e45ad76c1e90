// The platform services the program runs on: text and character output with
// teletype behaviour, the keyboard, the cursor, screen blanking, the equipment
// word, the tick count, the memory block and termination. Everything above this
// layer speaks only through it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"

namespace korvalen {

// Thrown by Console::terminate() and caught by whoever runs the program: the
// program has ended with this status, and, after a fatal exit, this message.
struct Terminated {
  int status;
  std::string message;
};

// A pause on the way to the next key: the screen as it stood when the pause
// began, to be shown until more than `ticks` timer ticks have passed since
// `start`; what the program drew after it shows once the time is up. The
// program does not wait for it: the door that shows the screen does.
struct HeldFrame {
  static constexpr uint32_t TicksPerDay = 1573040;
  static constexpr long long MsPerDay = 86400000;

  Screen frame;
  uint32_t start = 0;
  int32_t ticks = 0;

  // Whether the pause is over at tick count `now`. A count below the start
  // means midnight has passed (or the clock was set back, which ends the
  // pause at once, as a day seems to have gone by).
  bool over(uint32_t now) const {
    if (now < start) now += TicksPerDay;
    return static_cast<int32_t>(now - start) > ticks;
  }
  // Milliseconds from `ms_of_day` (local time) until the tick count that ends
  // the pause begins: 0 when it is over, else at least 1. A door waits this
  // long, then looks at the tick count again.
  long long ms_left(long long ms_of_day) const;
};

// What a door does next, as Console::next() tells it. A door is a loop over
// this answer and its own input:
// - Hold: show `held->frame` until the pause is over (`held->ms_left`), keys
//   that come meanwhile waiting typed ahead; `begins` the first time this
//   frame is answered. Then ask again.
// - Draw: show the screen as it stands. Then ask again.
// - Feed: the program waits for a key; hand it the next one (Console::feed)
//   once there is one. Then ask again.
// - End: the program has ended (Console::ended() says how).
struct Next {
  enum Do { Hold, Draw, Feed, End };
  Do what;
  HeldFrame* held = nullptr;
  bool begins = false;
};

class Console {
 public:
  virtual ~Console() = default;

  // DOS string output: the bytes up to the first '$', at the cursor.
  void write_string(const uint8_t* text);
  void write_string(const char* text) { write_string(reinterpret_cast<const uint8_t*>(text)); }
  // DOS character output. A byte typed by the user is shown as one glyph
  // whatever its value, so a control code never moves the cursor elsewhere.
  void write_char(uint8_t c) { screen_.put_glyph(c); }

  // Keys (scan code high, character low) are not read from here: the door
  // feeds each one to the program, which runs until it needs the next.

  // The door protocol, written once for every door: what to do now. Reads
  // the tick count only while a frame is held.
  Next next();
  // Hands the program a key; only when next() said Feed.
  void feed(uint16_t key);
  // How the program takes a key: set once by the program's start.
  void connect(std::function<void(uint16_t)> program) { program_ = std::move(program); }
  // The door's picture went stale (a new window size, the terminal taken
  // back): the next answer outside a pause is Draw.
  void redraw() { drawn_ = false; }

  // BIOS video: cursor position row high / column low, both from 0.
  uint16_t cursor() const { return static_cast<uint16_t>(screen_.row() << 8 | screen_.col()); }
  void set_cursor(uint16_t pos) { screen_.set_cursor(pos >> 8, pos & 0xFF); }
  uint8_t char_at_cursor() const { return screen_.ch(screen_.row(), screen_.col()); }
  uint8_t attr_at_cursor() const { return screen_.attr(screen_.row(), screen_.col()); }
  void blank_screen(uint8_t attr) { screen_.blank(attr); }
  // Current video mode (3 colour, 7 monochrome), columns and active page.
  uint8_t video_mode() const { return (equipment() & 0x30) == 0x30 ? 7 : 3; }
  uint8_t active_page() const { return 0; }

  virtual uint16_t equipment() const = 0;
  // Timer ticks since midnight, 1,573,040 a day.
  virtual uint32_t ticks() = 0;
  // The tick count at this many milliseconds after local midnight.
  static uint32_t ticks_of_day(long long ms_since_midnight) {
    return static_cast<uint32_t>(
        ms_since_midnight * HeldFrame::TicksPerDay / HeldFrame::MsPerDay % HeldFrame::TicksPerDay);
  }
  // Marks the screen as it stands to be held from tick count `start` for
  // `ticks` ticks (HeldFrame); the program goes on at once.
  void hold(uint32_t start, int32_t ticks) { holds_.push_back({screen_, start, ticks}); }
  // The held frames not yet shown to their end, oldest first; next() shows
  // the first until it is over, then lets it go.
  bool holding() const { return !holds_.empty(); }
  HeldFrame& held() { return holds_.front(); }
  // Resize the memory block at the given segment; 0 or the DOS error code.
  virtual uint16_t resize_memory(uint16_t segment, uint16_t paragraphs) = 0;

  // End the program. Never returns: throws Terminated.
  [[noreturn]] void terminate(int status, const std::string& message = {}) {
    ended_ = Terminated{status, message};
    throw Terminated{status, message};
  }
  // How the program ended, once it has.
  const std::optional<Terminated>& ended() const { return ended_; }

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

 private:
  Screen screen_;
  std::vector<HeldFrame> holds_;  // in the order marked; a key shows one message at most
  bool hold_begun_ = false;       // the first held frame has been answered
  bool drawn_ = false;            // the screen has been drawn since the last key
  std::function<void(uint16_t)> program_;
  std::optional<Terminated> ended_;
};

}  // namespace korvalen
