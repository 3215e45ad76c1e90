#include "console/terminal_console.h"

#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

// curses makes a macro of this name; the decoder has a method of it.
#undef timeout

namespace korvalen {

namespace {

constexpr int EscDelayMs = 25;
constexpr int IdlePollMs = 5;

volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_tstp = 0;

void on_end_signal(int sig) {
  if (g_end_signal == 0) g_end_signal = sig;
}
void on_winch(int) { g_winch = 1; }
void on_tstp(int) { g_tstp = 1; }

const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  return set;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

struct termios g_saved_termios;
bool g_have_termios = false;

}  // namespace

TerminalConsole::~TerminalConsole() { stop(); }

bool TerminalConsole::start(std::string& why) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set; korvalen needs to know the terminal type";
    return false;
  }
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;

  // Our handlers go in first, so ncurses leaves these signals to us. They are
  // blocked except while the program waits, which is where they are handled.
  for (int s : kEndSignals) install(s, on_end_signal);
  install(SIGWINCH, on_winch);
  install(SIGTSTP, on_tstp);
  sigset_t set = handled_signals();
  sigprocmask(SIG_BLOCK, &set, nullptr);

  SCREEN* sc = newterm(term, stdout, stdin);
  if (sc == nullptr) {
    why = std::string("unknown terminal type '") + term + "'";
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  screen_ = sc;
  set_term(sc);
  started_ = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keypad transmit mode, so the keypad's keys say they are the keypad's.
  keypad(stdscr, TRUE);
  set_escdelay(EscDelayMs);
  // Ctrl-S and Ctrl-Q are keys here, not flow control.
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  equipment_ = has_colors() ? 0x20 : 0x30;
  learn_terminfo_keys();
  check_size();
  return true;
}

void TerminalConsole::learn_terminfo_keys() {
  struct Cap {
    const char* name;
    uint16_t key;
  };
  static const Cap caps[] = {
      {"kf1", keys::F1},  {"kf2", keys::F2},       {"kf3", 0x3D00},  {"kf4", 0x3E00},   {"kf5", 0x3F00},
      {"kf6", keys::F6},  {"kf7", keys::F7},       {"kf8", 0x4200},  {"kf9", 0x4300},   {"kf10", 0x4400},
      {"kdch1", keys::Del}, {"kcbt", keys::ShiftTab}, {"kpp", keys::PgUp}, {"knp", keys::PgDn},
      {"khome", 0x4700},  {"kend", 0x4F00},        {"kich1", 0x5200}, {"kcuu1", 0x4800}, {"kcud1", 0x5000},
      {"kcub1", 0x4B00},  {"kcuf1", 0x4D00},
  };
  for (const Cap& c : caps) {
    char* s = tigetstr(const_cast<char*>(c.name));
    if (s != nullptr && s != reinterpret_cast<char*>(-1) && s[0] == '\x1b') decoder_.add_sequence(s, c.key);
  }
}

void TerminalConsole::stop() {
  if (!started_) return;
  started_ = false;
  flush();
  endwin();
  // Leave keypad transmit mode in case the terminal kept it.
  if (keypad_local != nullptr) {
    std::fputs(keypad_local, stdout);
    std::fflush(stdout);
  }
  if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  sigset_t set = handled_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminalConsole::on_terminate(int, const std::string&) {}

void TerminalConsole::check_size() {
  const bool small = LINES < Screen::Rows || COLS < Screen::Cols;
  if (small) {
    too_small_ = true;
    draw_notice();
    return;
  }
  too_small_ = false;
  redraw_all();
}

void TerminalConsole::draw_notice() {
  erase();
  char line[96];
  std::snprintf(line, sizeof line, "korvalen needs a window of at least %dx%d.", Screen::Cols, Screen::Rows);
  mvaddnstr(0, 0, line, COLS);
  std::snprintf(line, sizeof line, "This one is %dx%d; please make it larger.", COLS, LINES);
  if (LINES > 1) mvaddnstr(1, 0, line, COLS);
  move(0, 0);
  refresh();
}

void TerminalConsole::redraw_all() {
  clearok(curscr, TRUE);
  erase();
  draw_rows(~0u);
}

void TerminalConsole::draw_rows(uint32_t rows) {
  const Screen& s = screen();
  for (int r = 0; r < Screen::Rows; ++r) {
    if ((rows & (1u << r)) == 0) continue;
    cchar_t cells[Screen::Cols];
    for (int c = 0; c < Screen::Cols; ++c) {
      const uint8_t b = s.ch(r, c);
      wchar_t wc[2] = {L' ', L'\0'};
      if (b >= 0x20 && b < 0x7F)
        wc[0] = static_cast<wchar_t>(b);
      else if (b != 0)
        wc[0] = utf8_ ? static_cast<wchar_t>(cp437_glyph(b)) : L'?';
      setcchar(&cells[c], wc, A_NORMAL, 0, nullptr);
    }
    mvadd_wchnstr(r, 0, cells, Screen::Cols);
  }
  move(s.row(), s.col());
  refresh();
}

void TerminalConsole::flush() {
  if (!started_ || too_small_) return;
  const uint32_t rows = screen().take_dirty();
  const uint16_t cur = cursor();
  if (rows == 0 && cur == drawn_cursor_) return;
  drawn_cursor_ = cur;
  draw_rows(rows);
}

uint16_t TerminalConsole::read_key() {
  for (;;) {
    if (!too_small_ && decoder_.has_key()) return decoder_.take_key();
    flush();
    pump(-1);
  }
}

uint32_t TerminalConsole::ticks() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  const long long ms_today =
      ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL + ts.tv_nsec / 1000000;
  // 1,573,040 ticks in 86,400,000 ms.
  return static_cast<uint32_t>(ms_today * 1573040LL / 86400000LL) % 1573040u;
}

void TerminalConsole::idle() {
  flush();
  pump(IdlePollMs);
}

void TerminalConsole::pump(int timeout_ms) {
  handle_signals();
  int wait = timeout_ms;
  if (decoder_.pending()) {
    const long long left = esc_deadline_ms_ - now_ms();
    if (left <= 0) {
      decoder_.timeout();
      return;
    }
    if (wait < 0 || left < wait) wait = static_cast<int>(left);
  }
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  timespec ts{};
  timespec* tsp = nullptr;
  if (wait >= 0) {
    ts.tv_sec = wait / 1000;
    ts.tv_nsec = (wait % 1000) * 1000000L;
    tsp = &ts;
  }
  sigset_t none;
  sigemptyset(&none);
  const int n = ppoll(&pfd, 1, tsp, &none);
  if (n < 0) {
    if (errno == EINTR) {
      handle_signals();
      return;
    }
    terminate(ExitLost, "the terminal went away");
  }
  if (n == 0) {
    if (decoder_.pending() && now_ms() >= esc_deadline_ms_) decoder_.timeout();
    return;
  }
  if ((pfd.revents & (POLLERR | POLLNVAL)) != 0) terminate(ExitLost, "the terminal went away");
  unsigned char buf[512];
  const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
  if (got == 0) terminate(ExitLost, "the terminal went away");
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    terminate(ExitLost, "the terminal went away");
  }
  for (ssize_t i = 0; i < got; ++i) decoder_.add(buf[i]);
  if (decoder_.pending()) esc_deadline_ms_ = now_ms() + EscDelayMs;
}

void TerminalConsole::handle_signals() {
  if (g_end_signal != 0) {
    const int sig = g_end_signal;
    terminate(128 + sig, "");
  }
  if (g_tstp != 0) {
    g_tstp = 0;
    suspend();
  }
  if (g_winch != 0) {
    g_winch = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    check_size();
  }
}

void TerminalConsole::suspend() {
  endwin();
  if (keypad_local != nullptr) {
    std::fputs(keypad_local, stdout);
    std::fflush(stdout);
  }
  // Stop for real with the default action, then take the terminal back.
  install(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  install(SIGTSTP, on_tstp);
  reset_prog_mode();
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  keypad(stdscr, FALSE);
  keypad(stdscr, TRUE);
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  check_size();
}

}  // namespace korvalen
