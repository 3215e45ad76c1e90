#include "doors/term/tty.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace korvalen::tty {

namespace {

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

// Every signal whose default would end the program; the faults (SIGSEGV and
// the like) are left alone, as a handler that returns would only meet them
// again.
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

timespec span(long long ms) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  return ts;
}

bool took(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool catch_signals() {
  bool caught = true;
  for (int s : EndSignals) caught = caught && install(s, on_end_signal);
  caught = caught && install(SIGWINCH, on_winch) && install(SIGTSTP, on_tstp) && install(SIGCONT, on_cont);
  sigset_t set = handled_signals();
  return caught && sigprocmask(SIG_BLOCK, &set, nullptr) == 0;
}

void release_signals() {
  // Nothing is left to do when this fails: the program is on its way out.
  sigset_t set = handled_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int end_signal() { return g_end_signal; }
bool took_winch() { return took(g_winch); }
bool took_tstp() { return took(g_tstp); }
bool took_cont() { return took(g_cont); }

void stop_process() {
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

termios program_modes(const termios& found) {
  termios m = found;
  // Characters at once and unechoed; the terminal's signal keys keep their
  // meaning; Ctrl-S and Ctrl-Q are keys, not flow control; Enter reads as CR.
  // Bytes written go out as they are (a line feed moves down only), and an
  // update reaches the terminal whole: with output processing on, the kernel
  // passes every line feed, carriage return and backspace on by itself,
  // which about doubles what writing a screen costs.
  m.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  m.c_lflag |= ISIG | NOFLSH;
  m.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
  m.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  m.c_cc[VMIN] = 1;
  m.c_cc[VTIME] = 0;
  return m;
}

bool set_modes(const termios& modes) {
  int r;
  while ((r = tcsetattr(STDIN_FILENO, TCSANOW, &modes)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

bool foreground() {
  const pid_t fg = tcgetpgrp(STDIN_FILENO);
  return fg < 0 || fg == getpgrp();
}

std::string terminal_name(int fd) {
  // A pseudo-terminal's name follows from its device number, where the file
  // of that name is the one open on fd: ttyname reads /proc, whose first use
  // costs a process more than the rest of its start.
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

}  // namespace korvalen::tty
