// Preloaded (LD_PRELOAD) into korvalen by the end-to-end tests, to see what it
// does when the terminal or the system refuses a call that cannot be made to
// fail from outside. KORVALEN_REFUSE=tcsetattr:2 refuses the second call of
// tcsetattr (EIO, as a terminal that went away answers), KORVALEN_REFUSE=sigaction
// every call of sigaction (EINVAL); sigprocmask the same way.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <termios.h>

#include <cstdlib>
#include <cstring>

namespace {

// Whether this call, the count-th of name, is to be refused.
bool refused(const char* name, int count) {
  const char* wanted = std::getenv("KORVALEN_REFUSE");
  const std::size_t length = std::strlen(name);
  if (wanted == nullptr || std::strncmp(wanted, name, length) != 0) return false;
  if (wanted[length] == '\0') return true;
  return wanted[length] == ':' && std::atoi(wanted + length + 1) == count;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int tcsetattr(int fd, int when, const struct termios* modes) {
  static int count = 0;
  if (refused("tcsetattr", ++count)) {
    errno = EIO;
    return -1;
  }
  static const auto call = real<int (*)(int, int, const struct termios*)>("tcsetattr");
  return call(fd, when, modes);
}

extern "C" int sigaction(int sig, const struct sigaction* action, struct sigaction* old) {
  static int count = 0;
  if (refused("sigaction", ++count)) {
    errno = EINVAL;
    return -1;
  }
  static const auto call = real<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  return call(sig, action, old);
}

extern "C" int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  static int count = 0;
  if (refused("sigprocmask", ++count)) {
    errno = EINVAL;
    return -1;
  }
  static const auto call = real<int (*)(int, const sigset_t*, sigset_t*)>("sigprocmask");
  return call(how, set, old);
}
