// The console over a real terminal: the cell model drawn by a Painter with
// the terminal's own control strings (terminfo), each update in one write;
// keys read as raw bytes, decoded here and fed to the program; the tick count
// from the wall clock.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "doors/term/painter.h"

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
  // False when the terminal did not take its modes back; why says so.
  bool stop(std::string& why);

  uint16_t equipment() const override { return equipment_; }
  uint32_t ticks() override;
  uint16_t resize_memory(uint16_t, uint16_t) override { return 0; }

  // The door's loop, once the program has started: what the console says
  // next (a held frame, the screen, a key for the program), until the
  // program ends, a signal ends it or the terminal goes away. Returns the
  // exit status.
  int run();

 private:
  // How much of what the terminal sent goes to the decoder at once.
  enum class Intake {
    // Bytes until a key is there: while the program takes keys at once, a
    // burst is decoded a key at a time, each fed before the next is decoded.
    UntilKey,
    // Every byte, into the keys typed ahead, the oldest dropped past their
    // limit: while a message pauses or the notice shows.
    All,
  };
  // Waits up to timeout_ms (-1: no limit) for input or a signal and takes in
  // what came. Ends the program when the terminal is gone or a signal asks.
  void pump(int timeout_ms, Intake intake);
  // The program's screen shows: the terminal is ours and the window large enough.
  bool on_screen() const { return taken_ && painter_->fits(); }
  // The next key for the program, when the screen shows and one is there.
  std::optional<uint16_t> take_key();
  // Draws what changed in `s` (the cell model, or a held frame), and the
  // cursor, in one write.
  void flush(Screen& s);
  long long ms_of_day() const;
  void wait_for_input(int timeout_ms, Intake intake);
  // Hands the decoder the bytes read and not yet decoded, as intake says.
  void decode(Intake intake);
  void handle_signals();
  void suspend();
  void resume();
  // The steps of start: the terminal's description and what follows from
  // it; a descriptor of the program's own to write through; the terminal's
  // modes and the program's; the signals it handles. release undoes them.
  bool load_terminfo(std::string& why);
  void open_own_output();
  void read_modes();
  bool catch_signals(std::string& why);
  void release();
  // Takes the terminal over: puts it in the program's modes and has the next
  // flush enter the program's screen and draw it whole. Not in the
  // foreground, where it must leave the terminal alone, it does nothing.
  // False when the terminal refuses the modes (errno says why).
  bool take_terminal();
  // The same when the terminal is not the program's now, and an end when
  // the terminal refuses the modes.
  void take_terminal_back();
  // Leaves the program's screen and puts the modes back, if it has them;
  // false when the terminal refuses them (errno says why).
  bool give_terminal_back();
  void read_window();
  void keep_early_keys();
  void learn_terminfo_keys();
  // Writes all of data, waiting for room as long as it takes; an end signal
  // meanwhile, or a terminal gone, ends the program.
  void write_all(const std::string& data);
  // Writes what it can of data within a short while: the program is on its
  // way out, and a terminal that reads nothing must not hold the exit.
  void write_ending(const std::string& data) noexcept;

  KeyDecoder decoder_;
  std::unique_ptr<Painter> painter_;
  std::string enter_;  // what the next write starts with
  std::string update_;
  bool started_ = false;
  bool taken_ = false;
  bool have_termios_ = false;
  struct termios saved_ {};
  struct termios program_ {};
  int out_fd_ = -1;
  bool own_out_fd_ = false;
  uint16_t equipment_ = 0x20;
  long long esc_deadline_ms_ = -1;
  // A key travels through up to three stores, each for a reason of its own:
  // - undecoded_: bytes read from the terminal and not yet decoded. While the
  //   program takes keys at once, a burst is decoded a key at a time and each
  //   key fed before the next is decoded, so that none is lost however long
  //   the burst; once a held frame shows (or the notice), the rest of the
  //   bytes are decoded at once into
  // - the decoder's keys typed ahead: at most 15, the oldest dropped, as a
  //   PC's keyboard buffer holds them during a pause;
  // - early_: keys decoded before the window became too small, oldest first,
  //   all kept for the screen: only the keys typed at the notice are kept to
  //   the limit of keys typed ahead. They go to the program before the
  //   decoder's.
  std::array<unsigned char, 512> undecoded_{};
  std::size_t undecoded_from_ = 0;
  std::size_t undecoded_to_ = 0;
  std::vector<uint16_t> early_;
  std::size_t early_from_ = 0;
};

}  // namespace korvalen
