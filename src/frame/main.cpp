// korvalen: how many minutes to record at each of two speeds so that one
// programme fits on one cassette and uses it to its end.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "console/terminal_console.h"
#include "frame/program.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "korvalen: standard %s is not a terminal; run it in a terminal window\n",
                 isatty(STDIN_FILENO) ? "output" : "input");
    return 2;
  }
  korvalen::TerminalConsole console;
  std::string why;
  if (!console.start(why)) {
    std::fprintf(stderr, "korvalen: %s\n", why.c_str());
    return 2;
  }
  auto program = std::make_unique<korvalen::Program>(console);
  const int status = program->run();
  console.stop();
  const auto& ended = console.ended();
  if (ended && !ended->message.empty()) std::fprintf(stderr, "korvalen: %s\n", ended->message.c_str());
  return status;
}
