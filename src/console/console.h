// The platform services the program runs on: text and character output with
// teletype behaviour, the keyboard, the cursor, screen blanking, the equipment
// word, the tick count, the memory block and termination. Everything above this
// layer speaks only through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/screen.h"

namespace korvalen {

// Thrown by Console::terminate() and caught by whoever runs the program: the
// program has ended with this status, and, after a fatal exit, this message.
struct Terminated {
  int status;
  std::string message;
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

  // BIOS keyboard: wait for a key, scan code high, character low.
  virtual uint16_t read_key() = 0;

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
    return static_cast<uint32_t>(ms_since_midnight * 1573040LL / 86400000LL % 1573040LL);
  }
  // Called between two reads of the tick count while the program waits on it.
  virtual void idle() {}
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
  std::optional<Terminated> ended_;
};

}  // namespace korvalen
