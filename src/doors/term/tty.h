// The plumbing under the terminal console: the signals it handles (their
// handlers only note them; the console acts on them where it waits or
// writes), waiting on a descriptor with those signals let through, and the
// terminal's modes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>

namespace korvalen::tty {

// Milliseconds on the monotonic clock.
long long now_ms();

// Installs the handlers and blocks the signals they handle: every signal
// whose default would end the program (so that none leaves the terminal raw
// behind it), SIGWINCH, SIGTSTP and SIGCONT. False when that fails (errno
// says why).
bool catch_signals();
// Lets the handled signals through again, for good.
void release_signals();

// The end signal that came, 0 while none has.
int end_signal();
// Whether each of these came since it was last asked.
bool took_winch();
bool took_tstp();
bool took_cont();
// Stops the process for real with the default action of SIGTSTP, every
// handled signal let through meanwhile: an end signal sent to the stopped job
// (kill %1 sends it, then SIGCONT) is noted as it runs again. Returns once
// continued, or at once where the default action cannot be had; either way
// took_cont() then says so.
void stop_process();

enum class Wait { Ready, TimedOut, Signal, Failed };
// Waits until fd (-1: none) is ready for events, or until the monotonic
// clock reaches deadline_ms (-1: no deadline; one already passed: fd is only
// looked at). signals: the handled signals are let through meanwhile and one
// that comes ends the wait; otherwise they stay blocked, and a wait cut short
// by anything else goes on to the deadline. revents: what fd is ready for.
Wait wait_for(int fd, short events, long long deadline_ms, bool signals, short& revents);

// A write on the blocking description the shell shares, with the end signals
// let through so that one cuts it short (where they cannot be let through,
// the write goes on uncut). One blocked until now comes as they are let
// through, and then nothing is written.
ssize_t write_cut_by_end_signals(int fd, const char* p, size_t n);

// The modes the program runs the terminal in, made from the ones it found.
termios program_modes(const termios& found);
// Sets modes on standard input, again when a signal cuts it short.
bool set_modes(const termios& modes);
// Whether the program's process group has the terminal (or it has none).
bool foreground();
// The name of the terminal open on fd; empty when it has none.
std::string terminal_name(int fd);

}  // namespace korvalen::tty
