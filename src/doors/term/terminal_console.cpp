#include "doors/term/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "doors/term/tty.h"

namespace korvalen {

namespace {

using tty::now_ms;
using tty::Wait;
using tty::wait_for;

constexpr int EscDelayMs = 25;
// How often a program in the background looks whether it is in front again
// (a running job brought to the front gets no signal).
constexpr int BackgroundPollMs = 200;
// How long the last bytes may take on the way out before they are dropped.
constexpr int EndingWriteMs = 250;
constexpr int ExitByEsc = 0;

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
  if (!take_terminal()) {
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
  early_.reserve(undecoded_.size() + KeyDecoder::kTypeAhead);
  learn_terminfo_keys();
  return true;
}

void TerminalConsole::open_own_output() {
  // Output goes through a description of the terminal of our own, which can
  // be non-blocking without touching the shell's: a terminal that stops
  // reading then cannot keep a signal from ending the program.
  out_fd_ = STDOUT_FILENO;
  if (const std::string name = tty::terminal_name(STDOUT_FILENO); !name.empty()) {
    const int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      out_fd_ = fd;
      own_out_fd_ = true;
    }
  }
}

void TerminalConsole::read_modes() {
  have_termios_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
  program_ = tty::program_modes(saved_);
}

bool TerminalConsole::catch_signals(std::string& why) {
  // Handlers only note the signal; it is acted on where the program waits or
  // writes, the only places where these signals are let through.
  if (!tty::catch_signals()) {
    why = std::string("cannot catch the signals it handles: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void TerminalConsole::learn_terminfo_keys() { decoder_.learn_terminfo(terminfo::string); }

bool TerminalConsole::take_terminal() {
  if (!tty::foreground()) return true;
  if (have_termios_ && !tty::set_modes(program_)) return false;
  enter_ = enter_modes(painter_->caps());
  painter_->forget();
  read_window();
  taken_ = true;
  redraw();
  return true;
}

void TerminalConsole::take_terminal_back() {
  if (!taken_ && !take_terminal())
    terminate(ExitLost, std::string("cannot set the terminal's modes: ") + std::strerror(errno));
}

bool TerminalConsole::give_terminal_back() {
  if (!taken_) return true;
  taken_ = false;
  // Before the first update nothing has gone out, and leaving a screen never
  // entered would undo what the program did not do: rmcup would put the
  // shell's cursor back to one never saved.
  if (enter_.empty()) write_ending(leave_modes(painter_->caps()));
  enter_.clear();
  return !have_termios_ || tty::set_modes(saved_);
}

bool TerminalConsole::stop(std::string& why) {
  if (!started_) return true;
  started_ = false;
  const bool given_back = give_terminal_back();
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
  tty::release_signals();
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
    if (rows <= 0 || cols <= 0) rows = MinRows, cols = MinCols;
  }
  const bool fitted = painter_->fits();
  painter_->set_size(rows, cols);
  if (fitted && !painter_->fits()) keep_early_keys();
  redraw();
}

void TerminalConsole::keep_early_keys() {
  const auto decode_all = [this] {
    while (undecoded_from_ < undecoded_to_) {
      decoder_.add(undecoded_[undecoded_from_++]);
      while (decoder_.has_key()) early_.push_back(decoder_.take_key());
    }
  };
  while (decoder_.has_key()) early_.push_back(decoder_.take_key());
  decode_all();
  // What the terminal has sent by now was typed before the program learnt of
  // the new size, so it is kept the same way. A read error shows again where
  // the program waits for input.
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) != 0) {
    const ssize_t got = read(STDIN_FILENO, undecoded_.data(), undecoded_.size());
    if (got > 0) {
      undecoded_from_ = 0;
      undecoded_to_ = static_cast<std::size_t>(got);
      decode_all();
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
    if (tty::end_signal() != 0) terminate(128 + tty::end_signal(), "");
    const ssize_t n = own_out_fd_ ? write(out_fd_, p, left) : tty::write_cut_by_end_signals(out_fd_, p, left);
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
      // Waits for room with the signals blocked, until the deadline.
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

int TerminalConsole::run() {
  try {
    for (;;) {
      const Next n = next();
      switch (n.what) {
        case Next::Hold:
          // Every byte that comes meanwhile is decoded at once, into the keys
          // typed ahead; a resize or the notice shows at once too.
          flush(n.held->frame);
          pump(static_cast<int>(n.held->ms_left(ms_of_day())), Intake::All);
          break;
        case Next::Draw:
          flush(screen());
          break;
        case Next::Feed:
          if (const std::optional<uint16_t> key = take_key())
            feed(*key);
          else
            pump(-1, on_screen() ? Intake::UntilKey : Intake::All);
          break;
        case Next::End:
          return ended()->status;
      }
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

long long TerminalConsole::ms_of_day() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  return ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL + ts.tv_nsec / 1000000;
}

uint32_t TerminalConsole::ticks() { return ticks_of_day(ms_of_day()); }

void TerminalConsole::pump(int timeout_ms, Intake intake) {
  wait_for_input(timeout_ms, intake);
  // While the notice shows, Esc quits at once; other keys wait typed ahead
  // for the screen.
  if (taken_ && !painter_->fits() && decoder_.has_waiting(keys::Esc)) terminate(ExitByEsc);
}

void TerminalConsole::decode(Intake intake) {
  while (undecoded_from_ < undecoded_to_ && (intake == Intake::All || !decoder_.has_key()))
    decoder_.add(undecoded_[undecoded_from_++]);
  // The Esc delay starts once the last byte read is in.
  if (undecoded_from_ == undecoded_to_) esc_deadline_ms_ = decoder_.pending() ? now_ms() + EscDelayMs : -1;
}

void TerminalConsole::wait_for_input(int timeout_ms, Intake intake) {
  handle_signals();
  short ready = 0;
  if (!taken_) {
    // In the background the terminal is the shell's: no reading, no
    // drawing, only waiting to be brought to the front.
    const int wait = timeout_ms < 0 || timeout_ms > BackgroundPollMs ? BackgroundPollMs : timeout_ms;
    wait_for(-1, 0, now_ms() + wait, true, ready);
    handle_signals();
    take_terminal_back();
    return;
  }
  if (undecoded_from_ < undecoded_to_) {
    decode(intake);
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
  const ssize_t got = read(STDIN_FILENO, undecoded_.data(), undecoded_.size());
  if (got == 0) terminate(ExitLost, "the terminal went away");
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    terminate(ExitLost, "the terminal went away");
  }
  undecoded_from_ = 0;
  undecoded_to_ = static_cast<std::size_t>(got);
  decode(intake);
}

void TerminalConsole::handle_signals() {
  for (;;) {
    if (tty::end_signal() != 0) terminate(128 + tty::end_signal(), "");
    if (tty::took_tstp())
      suspend();
    else if (tty::took_cont())
      resume();
    else if (tty::took_winch()) {
      if (taken_) read_window();
    } else
      return;
  }
}

void TerminalConsole::suspend() {
  // The shell gets the terminal whether or not it took its modes back.
  give_terminal_back();
  tty::stop_process();
}

void TerminalConsole::resume() {
  // Continued after a stop the program did not see coming (SIGSTOP): the
  // shell has had the terminal meanwhile and set its own modes. Taken back
  // only in the foreground; in the background it is the shell's.
  taken_ = false;
  enter_.clear();
  take_terminal_back();
}

}  // namespace korvalen
