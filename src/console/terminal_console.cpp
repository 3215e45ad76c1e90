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

// The ncurses cell for each byte of the model, made once per glyph set:
// making a cell with setcchar for every cell drawn was most of the cost of
// drawing a row.
struct CellTable {
  cchar_t cell[256];
  bool built = false;
  bool utf8 = false;
};
CellTable g_cells;

const cchar_t* cells_for(bool utf8) {
  if (g_cells.built && g_cells.utf8 == utf8) return g_cells.cell;
  for (int b = 0; b < 256; ++b) {
    wchar_t wc[2] = {L' ', L'\0'};
    if (b >= 0x20 && b < 0x7F)
      wc[0] = static_cast<wchar_t>(b);
    else if (b != 0)
      wc[0] = utf8 ? static_cast<wchar_t>(cp437_glyph(static_cast<uint8_t>(b))) : L'?';
    setcchar(&g_cells.cell[b], wc, A_NORMAL, 0, nullptr);
  }
  g_cells.built = true;
  g_cells.utf8 = utf8;
  return g_cells.cell;
}

// What draw_rows last put into stdscr: the model's byte of each cell, NUL as
// a blank. A row the model marks changed is handed to ncurses only from its
// first to its last cell that really differs, so a screen built over the last
// one costs ncurses only what changed. Not valid until the first draw and
// from the moment redraw_all clears stdscr; then every cell is drawn.
struct DrawnCells {
  uint8_t byte[Screen::Rows][Screen::Cols];
  bool valid = false;
};
DrawnCells g_drawn;

inline uint8_t as_drawn(uint8_t b) { return b == 0 ? ' ' : b; }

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
  set_term(sc);
  // Without cursor addressing the screen cannot be drawn at all.
  if (cursor_address == nullptr) {
    why = std::string("terminal type '") + term + "' cannot place the cursor; korvalen needs one that can";
    endwin();
    delscreen(sc);
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  screen_ = sc;
  started_ = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keypad transmit mode, so the keypad's keys say they are the keypad's.
  keypad(stdscr, TRUE);
  set_escdelay(EscDelayMs);
  // Ctrl-S and Ctrl-Q are keys here, not flow control. Saved as the program
  // mode, so that ncurses puts it back itself when it resumes after Ctrl-Z.
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  def_prog_mode();
  equipment_ = has_colors() ? 0x20 : 0x30;
  learn_terminfo_keys();
  if (LINES < Screen::Rows || COLS < Screen::Cols) {
    check_size();
  } else {
    // The first flush, which comes before the program's first wait, draws the
    // whole model over a cleared terminal; drawing the empty model here as
    // well would only be drawn over.
    too_small_ = false;
    clearok(curscr, TRUE);
  }
  return true;
}

void TerminalConsole::learn_terminfo_keys() {
  decoder_.learn_terminfo([](const char* cap) -> const char* {
    const char* s = tigetstr(const_cast<char*>(cap));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
  });
}

void TerminalConsole::stop() {
  if (!started_) return;
  flush();
  started_ = false;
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
  char need[96];
  char have[96];
  std::snprintf(need, sizeof need, "korvalen needs a window of at least %dx%d.", Screen::Cols, Screen::Rows);
  std::snprintf(have, sizeof have, "This one is %dx%d; please make it larger.", COLS, LINES);
  // Wrapped at blanks, so that a narrow window still shows the sizes whole.
  int row = 0;
  for (const char* p : {need, have}) {
    while (*p != '\0' && row < LINES) {
      int take = static_cast<int>(std::strlen(p));
      if (take > COLS) {
        take = COLS;
        while (take > 0 && p[take] != ' ') --take;
        if (take == 0) take = COLS;
      }
      mvaddnstr(row++, 0, p, take);
      p += take;
      while (*p == ' ') ++p;
    }
  }
  move(0, 0);
  refresh();
}

void TerminalConsole::redraw_all() {
  clearok(curscr, TRUE);
  erase();
  g_drawn.valid = false;
  draw_rows(~0u);
}

void TerminalConsole::draw_rows(uint32_t rows) {
  const Screen& s = screen();
  const cchar_t* glyph = cells_for(utf8_);
  const bool every_cell = !g_drawn.valid;
  for (int r = 0; r < Screen::Rows; ++r) {
    if (!every_cell && (rows & (1u << r)) == 0) continue;
    uint8_t* drawn = g_drawn.byte[r];
    int first = 0;
    int last = Screen::Cols - 1;
    if (!every_cell) {
      while (first <= last && as_drawn(s.ch(r, first)) == drawn[first]) ++first;
      if (first > last) continue;
      while (as_drawn(s.ch(r, last)) == drawn[last]) --last;
    }
    cchar_t cells[Screen::Cols];
    for (int c = first; c <= last; ++c) {
      const uint8_t b = s.ch(r, c);
      cells[c - first] = glyph[b];
      drawn[c] = as_drawn(b);
    }
    mvadd_wchnstr(r, first, cells, last - first + 1);
  }
  g_drawn.valid = true;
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
    // Drawn before every key, typed ahead or not, so that no message or
    // blink is skipped.
    flush();
    if (!too_small_ && decoder_.has_key()) return decoder_.take_key();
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
  // The Esc delay runs once after each read. What is still pending after it
  // (a bracketed paste, which only its end marker closes) waits for more
  // bytes without a deadline, so the loop does not spin.
  if (esc_deadline_ms_ >= 0) {
    const long long left = esc_deadline_ms_ - now_ms();
    if (left <= 0) {
      esc_deadline_ms_ = -1;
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
    if (esc_deadline_ms_ >= 0 && now_ms() >= esc_deadline_ms_) {
      esc_deadline_ms_ = -1;
      decoder_.timeout();
    }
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
  esc_deadline_ms_ = decoder_.pending() ? now_ms() + EscDelayMs : -1;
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
  keypad(stdscr, FALSE);
  keypad(stdscr, TRUE);
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  check_size();
}

}  // namespace korvalen
