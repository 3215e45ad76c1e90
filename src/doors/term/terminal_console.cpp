#include "doors/term/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace korvalen {

namespace {

constexpr int EscDelayMs = 25;
// How often a program in the background looks whether it is in front again
// (a running job brought to the front gets no signal).
constexpr int BackgroundPollMs = 200;
// How long the last bytes may take on the way out before they are dropped.
constexpr int EndingWriteMs = 250;
constexpr int ExitByEsc = 0;

volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_tstp = 0;
volatile sig_atomic_t g_cont = 0;

void on_end_signal(int sig) {
  if (g_end_signal == 0) g_end_signal = sig;
}
void on_winch(int) { g_winch = 1; }
void on_tstp(int) { g_tstp = 1; }
void on_cont(int) { g_cont = 1; }

// Every signal whose default would end the program, so that none of them
// leaves the terminal raw behind it; the faults (SIGSEGV and the like) are
// left alone, as a handler that returns would only meet them again.
const int EndSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                          SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR};

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndSignals) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

bool install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a signal ends a wait or a write at once
  return sigaction(sig, &sa, nullptr) == 0;
}

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

timespec span(long long ms) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  return ts;
}

enum class Wait { Ready, TimedOut, Signal, Failed };

// Waits until fd (-1: none) is ready for events, or until the monotonic
// clock reaches deadline_ms (-1: no deadline; one already passed: fd is only
// looked at). signals: the handled signals are let through meanwhile and one
// that comes ends the wait; otherwise they stay blocked, and a wait cut short
// by anything else goes on to the deadline. revents: what fd is ready for.
Wait wait_for(int fd, short events, long long deadline_ms, bool signals, short& revents) {
  sigset_t none;
  sigemptyset(&none);
  for (;;) {
    timespec ts{};
    if (deadline_ms >= 0) {
      const long long left = deadline_ms - now_ms();
      ts = span(left > 0 ? left : 0);
    }
    pollfd pfd{fd, events, 0};
    const int n = ppoll(
        fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, deadline_ms >= 0 ? &ts : nullptr,
        signals ? &none : nullptr);
    if (n > 0) {
      revents = pfd.revents;
      return Wait::Ready;
    }
    if (n == 0) return Wait::TimedOut;
    if (errno != EINTR) return Wait::Failed;
    if (signals) return Wait::Signal;
  }
}

// The terminal's modes, set again when a signal cuts tcsetattr short.
bool set_modes(const termios& modes) {
  int r;
  while ((r = tcsetattr(STDIN_FILENO, TCSANOW, &modes)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

const char* const PasteOn = "\x1b[?2004h";
const char* const PasteOff = "\x1b[?2004l";

// Taking the terminal over: alternate screen, plain characters, keypad
// transmit mode, bracketed paste.
std::string enter_modes(const Capabilities& c) {
  return c.str(Cap::smcup) + c.str(Cap::sgr0) + c.str(Cap::smkx) + PasteOn;
}

// Giving it back; without an alternate screen, the screen cleared and the
// cursor home.
std::string leave_modes(const Capabilities& c) {
  const bool alternate = c.has(Cap::smcup) && c.has(Cap::rmcup);
  return (alternate ? c.str(Cap::rmcup) : c.clear_or_home()) + c.str(Cap::rmkx) + PasteOff;
}

// A write on the blocking description the shell shares, with the end signals
// let through so that one cuts it short (where they cannot be let through,
// the write goes on uncut). One held until now comes as they are let
// through, and then nothing is written.
ssize_t write_cut_by_end_signals(int fd, const char* p, size_t n) {
  sigset_t ends;
  sigemptyset(&ends);
  for (int s : EndSignals) sigaddset(&ends, s);
  sigset_t old;
  const bool let_through = sigprocmask(SIG_UNBLOCK, &ends, &old) == 0;
  errno = EINTR;
  const ssize_t written = g_end_signal != 0 ? -1 : write(fd, p, n);
  const int e = errno;
  if (let_through) sigprocmask(SIG_SETMASK, &old, nullptr);  // the mask just read: cannot fail
  errno = e;
  return written;
}

// The name of the terminal on fd. A pseudo-terminal's follows from its
// device number, where the file of that name is the one open on fd:
// ttyname reads /proc, whose first use costs a process more than the rest
// of its start.
std::string terminal_name(int fd) {
  constexpr unsigned PtsMajor = 136;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == PtsMajor) {
    std::string name = "/dev/pts/" + std::to_string(minor(st.st_rdev));
    struct stat named {};
    if (stat(name.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
      return name;
  }
  const char* name = ttyname(fd);
  return name != nullptr ? name : "";
}

bool foreground() {
  const pid_t fg = tcgetpgrp(STDIN_FILENO);
  return fg < 0 || fg == getpgrp();
}

}  // namespace

TerminalConsole::~TerminalConsole() {
  std::string why;
  stop(why);
}

bool TerminalConsole::start(std::string& why) {
  if (!load_terminfo(why)) return false;
  open_own_output();
  read_modes();
  if (!catch_signals(why)) {
    release();
    return false;
  }
  started_ = true;
  if (!take()) {
    why = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    started_ = false;
    release();
    return false;
  }
  return true;
}

bool TerminalConsole::load_terminfo(std::string& why) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set; korvalen needs to know the terminal type";
    return false;
  }
  // Only the character set matters here: does the terminal take UTF-8.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  if (!terminfo::load(term, STDOUT_FILENO, why)) return false;
  Capabilities caps = Capabilities::from_terminfo();
  if (!caps.has(Cap::cup)) {
    why = std::string("terminal type '") + term + "' cannot place the cursor, which korvalen needs";
    terminfo::unload();
    return false;
  }
  equipment_ = terminfo::has_colour() ? 0x20 : 0x30;
  painter_ = std::make_unique<Painter>(std::move(caps), utf8);
  update_.reserve(8192);
  early_.reserve(held_.size() + KeyDecoder::kTypeAhead);
  learn_terminfo_keys();
  return true;
}

void TerminalConsole::open_own_output() {
  // Output goes through a description of the terminal of our own, which can
  // be non-blocking without touching the shell's: a terminal that stops
  // reading then cannot keep a signal from ending the program.
  out_fd_ = STDOUT_FILENO;
  if (const std::string name = terminal_name(STDOUT_FILENO); !name.empty()) {
    const int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      out_fd_ = fd;
      own_out_fd_ = true;
    }
  }
}

void TerminalConsole::read_modes() {
  have_termios_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
  program_ = saved_;
  // Characters at once and unechoed; the terminal's signal keys keep their
  // meaning; Ctrl-S and Ctrl-Q are keys, not flow control; Enter reads as CR.
  // Bytes written go out as they are (a line feed moves down only), and an
  // update reaches the terminal whole: with output processing on, the kernel
  // passes every line feed, carriage return and backspace on by itself,
  // which about doubles what writing a screen costs.
  program_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  program_.c_lflag |= ISIG | NOFLSH;
  program_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
  program_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  program_.c_cc[VMIN] = 1;
  program_.c_cc[VTIME] = 0;
}

bool TerminalConsole::catch_signals(std::string& why) {
  // Handlers only note the signal; it is acted on where the program waits or
  // writes, the only places where these signals are let through.
  bool caught = true;
  for (int s : EndSignals) caught = caught && install(s, on_end_signal);
  caught = caught && install(SIGWINCH, on_winch) && install(SIGTSTP, on_tstp) && install(SIGCONT, on_cont);
  sigset_t set = handled_signals();
  if (!caught || sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
    why = std::string("cannot catch the signals it handles: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void TerminalConsole::learn_terminfo_keys() { decoder_.learn_terminfo(terminfo::string); }

bool TerminalConsole::take() {
  if (!foreground()) return true;
  if (have_termios_ && !set_modes(program_)) return false;
  enter_ = enter_modes(painter_->caps());
  painter_->forget();
  read_window();
  taken_ = true;
  return true;
}

void TerminalConsole::take_back() {
  if (!taken_ && !take())
    terminate(ExitLost, std::string("cannot set the terminal's modes: ") + std::strerror(errno));
}

bool TerminalConsole::give_back() {
  if (!taken_) return true;
  taken_ = false;
  // Before the first update nothing has gone out, and leaving a screen never
  // entered would undo what the program did not do: rmcup would put the
  // shell's cursor back to one never saved.
  if (enter_.empty()) write_ending(leave_modes(painter_->caps()));
  enter_.clear();
  return !have_termios_ || set_modes(saved_);
}

bool TerminalConsole::stop(std::string& why) {
  if (!started_) return true;
  started_ = false;
  const bool given_back = give_back();
  if (!given_back)
    why = std::string("cannot give the terminal its modes back (") + std::strerror(errno) +
          ");\n'stty sane' resets them";  // two rows, each within 80 columns
  release();
  return given_back;
}

void TerminalConsole::release() {
  if (own_out_fd_) close(out_fd_);
  own_out_fd_ = false;
  out_fd_ = -1;
  painter_.reset();
  terminfo::unload();
  // Nothing is left to do when this fails: the program is on its way out.
  sigset_t set = handled_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminalConsole::read_window() {
  winsize ws{};
  int rows = 0;
  int cols = 0;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  // A terminal that reports no size: the one its description gives.
  if (rows <= 0 || cols <= 0) {
    rows = terminfo::number("lines");
    cols = terminfo::number("cols");
    if (rows <= 0 || cols <= 0) rows = Painter::MinRows, cols = Painter::MinCols;
  }
  const bool fitted = painter_->fits();
  painter_->set_size(rows, cols);
  if (fitted && !painter_->fits()) keep_early_keys();
}

void TerminalConsole::keep_early_keys() {
  const auto take_held = [this] {
    while (held_from_ < held_to_) {
      decoder_.add(held_[held_from_++]);
      while (decoder_.has_key()) early_.push_back(decoder_.take_key());
    }
  };
  while (decoder_.has_key()) early_.push_back(decoder_.take_key());
  take_held();
  // What the terminal has sent by now was typed before the program learnt of
  // the new size, so it is kept the same way. A read error shows again where
  // the program waits for input.
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) != 0) {
    const ssize_t got = read(STDIN_FILENO, held_.data(), held_.size());
    if (got > 0) {
      held_from_ = 0;
      held_to_ = static_cast<std::size_t>(got);
      take_held();
    }
  }
  esc_deadline_ms_ = decoder_.pending() ? now_ms() + EscDelayMs : -1;
}

void TerminalConsole::write_all(const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    // Also after a write that an end signal cut short with part of the
    // bytes out: the next one would wait for room with nothing to cut it.
    if (g_end_signal != 0) terminate(128 + g_end_signal, "");
    const ssize_t n = own_out_fd_ ? write(out_fd_, p, left) : write_cut_by_end_signals(out_fd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (errno != EINTR) {
        // Waits for room with every handled signal let through; the end
        // signals are acted on at once, the others once the bytes are out.
        short ready = 0;
        wait_for(out_fd_, POLLOUT, -1, true, ready);
      }
      continue;
    }
    terminate(ExitLost, "the terminal went away");
  }
}

void TerminalConsole::write_ending(const std::string& data) noexcept {
  const long long deadline = now_ms() + EndingWriteMs;
  // Over the shared description, non-blocking just for these bytes.
  const int flags = own_out_fd_ ? -1 : fcntl(out_fd_, F_GETFL);
  if (flags >= 0) fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK);
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = write(out_fd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && deadline - now_ms() > 0) {
      // Waits for room with the signals held, until the deadline.
      short ready = 0;
      wait_for(out_fd_, POLLOUT, deadline, false, ready);
      continue;
    }
    break;
  }
  if (flags >= 0) fcntl(out_fd_, F_SETFL, flags);
}

void TerminalConsole::flush(Screen& s) {
  if (!started_ || !taken_) return;
  // One buffer for every update: a screen's bytes never wait for it to grow.
  std::string& out = update_;
  out.assign(enter_);
  enter_.clear();
  if (painter_->fits())
    painter_->paint(s, out, s.take_dirty());
  else
    painter_->paint_notice(out);
  if (!out.empty()) write_all(out);
}

int TerminalConsole::run(const std::function<void(uint16_t)>& feed) {
  try {
    for (;;) {
      while (holding()) show_held();
      if (ended()) return ended()->status;
      // Drawn before every key, typed ahead or not, so that no message or
      // blink is skipped.
      flush(screen());
      if (const std::optional<uint16_t> key = take_key())
        feed(*key);
      else
        pump(-1, !on_screen());
    }
  } catch (const Terminated& t) {
    return t.status;
  }
}

std::optional<uint16_t> TerminalConsole::take_key() {
  if (!on_screen()) return std::nullopt;
  if (early_from_ < early_.size()) {
    const uint16_t key = early_[early_from_++];
    if (early_from_ == early_.size()) early_.clear(), early_from_ = 0;
    return key;
  }
  if (decoder_.has_key()) return decoder_.take_key();
  return std::nullopt;
}

void TerminalConsole::show_held() {
  HeldFrame& h = held();
  // Every byte that comes meanwhile is decoded at once, into the keys typed
  // ahead; a resize or the notice shows at once too.
  while (!h.over(ticks())) {
    flush(h.frame);
    pump(static_cast<int>(h.ms_left(ms_of_day())), true);
  }
  let_go();
}

long long TerminalConsole::ms_of_day() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  return ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL + ts.tv_nsec / 1000000;
}

uint32_t TerminalConsole::ticks() { return ticks_of_day(ms_of_day()); }

void TerminalConsole::pump(int timeout_ms, bool all) {
  wait_for_input(timeout_ms, all);
  // While the notice shows, Esc quits at once; other keys wait typed ahead
  // for the screen.
  if (taken_ && !painter_->fits() && decoder_.has_waiting(keys::Esc)) terminate(ExitByEsc);
}

void TerminalConsole::feed_held(bool all) {
  while (held_from_ < held_to_ && (all || !decoder_.has_key())) decoder_.add(held_[held_from_++]);
  // The Esc delay starts once the last byte read is in.
  if (held_from_ == held_to_) esc_deadline_ms_ = decoder_.pending() ? now_ms() + EscDelayMs : -1;
}

void TerminalConsole::wait_for_input(int timeout_ms, bool all) {
  handle_signals();
  short ready = 0;
  if (!taken_) {
    // In the background the terminal is the shell's: no reading, no
    // drawing, only waiting to be brought to the front.
    const int wait = timeout_ms < 0 || timeout_ms > BackgroundPollMs ? BackgroundPollMs : timeout_ms;
    wait_for(-1, 0, now_ms() + wait, true, ready);
    handle_signals();
    take_back();
    return;
  }
  if (held_from_ < held_to_) {
    feed_held(all);
    return;
  }
  const long long now = now_ms();
  long long deadline = timeout_ms < 0 ? -1 : now + timeout_ms;
  // The Esc delay runs once after each read. What is still pending after it
  // (a bracketed paste, which only its end marker closes) waits for more
  // bytes without a deadline, so the loop does not spin.
  if (esc_deadline_ms_ >= 0) {
    if (esc_deadline_ms_ - now <= 0) {
      esc_deadline_ms_ = -1;
      decoder_.timeout();
      return;
    }
    if (deadline < 0 || esc_deadline_ms_ < deadline) deadline = esc_deadline_ms_;
  }
  switch (wait_for(STDIN_FILENO, POLLIN, deadline, true, ready)) {
    case Wait::Signal:
      handle_signals();
      return;
    case Wait::Failed:
      terminate(ExitLost, "the terminal went away");
    case Wait::TimedOut:
      if (esc_deadline_ms_ >= 0 && now_ms() >= esc_deadline_ms_) {
        esc_deadline_ms_ = -1;
        decoder_.timeout();
      }
      return;
    case Wait::Ready:
      break;
  }
  if ((ready & (POLLERR | POLLNVAL)) != 0) terminate(ExitLost, "the terminal went away");
  const ssize_t got = read(STDIN_FILENO, held_.data(), held_.size());
  if (got == 0) terminate(ExitLost, "the terminal went away");
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    terminate(ExitLost, "the terminal went away");
  }
  held_from_ = 0;
  held_to_ = static_cast<std::size_t>(got);
  feed_held(all);
}

void TerminalConsole::handle_signals() {
  for (;;) {
    if (g_end_signal != 0) terminate(128 + g_end_signal, "");
    if (g_tstp != 0) {
      g_tstp = 0;
      suspend();
    } else if (g_cont != 0) {
      g_cont = 0;
      resume();
    } else if (g_winch != 0) {
      g_winch = 0;
      if (taken_) read_window();
    } else {
      return;
    }
  }
}

void TerminalConsole::suspend() {
  // The shell gets the terminal whether or not it took its modes back.
  give_back();
  // Stop for real with the default action, every handled signal let through
  // meanwhile: an end signal sent to the stopped job (kill %1 sends it, then
  // SIGCONT) ends it as soon as it runs, without taking the terminal back.
  // Where the default action cannot be had, the program does not stop: a
  // SIGTSTP raised to its own handler would only bring it back here.
  sigset_t old;
  sigset_t set = handled_signals();
  if (install(SIGTSTP, SIG_DFL) && sigprocmask(SIG_UNBLOCK, &set, &old) == 0) {
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &old, nullptr);  // the mask just read: cannot fail
  }
  install(SIGTSTP, on_tstp);  // installed once at the start: cannot fail now
  // Whether or not a SIGCONT was seen (an orphaned job is not stopped at all).
  g_cont = 1;
}

void TerminalConsole::resume() {
  // Continued after a stop the program did not see coming (SIGSTOP): the
  // shell has had the terminal meanwhile and set its own modes. Taken back
  // only in the foreground; in the background it is the shell's.
  taken_ = false;
  enter_.clear();
  take_back();
}

}  // namespace korvalen
