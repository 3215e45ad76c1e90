// The console over a real terminal: the cell model drawn with ncursesw, keys
// read as raw bytes and decoded here, the tick count from the wall clock.
#pragma once

#include <string>

#include "console/console.h"
#include "console/key_decoder.h"

namespace korvalen {

// Status when the terminal goes away under the program.
constexpr int ExitLost = 129;

class TerminalConsole : public Console {
 public:
  TerminalConsole() = default;
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes over the terminal. On failure says why and leaves it untouched.
  bool start(std::string& why);
  // Gives the terminal back as it was found. Safe to call more than once.
  void stop();

  uint16_t read_key() override;
  uint16_t equipment() const override { return equipment_; }
  uint32_t ticks() override;
  void idle() override;
  uint16_t resize_memory(uint16_t, uint16_t) override { return 0; }

  // Draws what changed in the cell model, and the cursor.
  void flush();

 private:
  // Waits up to timeout_ms (-1: no limit) for input or a signal and takes in
  // what came. Ends the program when the terminal is gone or a signal asks.
  void pump(int timeout_ms);
  void handle_signals();
  void suspend();
  void learn_terminfo_keys();
  void check_size();
  void draw_notice();
  void redraw_all();
  void draw_rows(uint32_t rows);

  KeyDecoder decoder_;
  bool started_ = false;
  bool too_small_ = false;
  bool utf8_ = true;
  uint16_t equipment_ = 0x20;
  void* screen_ = nullptr;  // the ncurses SCREEN
  long long esc_deadline_ms_ = -1;
  uint16_t drawn_cursor_ = 0xFFFF;
};

}  // namespace korvalen
