// The program's run on a terminal, from its command line to its exit status:
// the program itself, and a test build whose console refuses the memory
// release, to see the fatal exit.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "doors/cli/command_line.h"
#include "doors/term/terminal_console.h"
#include "program/program.h"

namespace korvalen {

template <class TermConsole = TerminalConsole>
int run_in_terminal(int argc, char** argv) {
  // Arguments are answered before anything looks at the terminal.
  if (auto reply = answer_command_line(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(reply->out.c_str(), stdout);
    std::fputs(reply->err.c_str(), stderr);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "korvalen: cannot write standard output: %s\n", std::strerror(errno));
      return ExitUsage;
    }
    return reply->status;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(
        stderr, "korvalen: standard %s is not a terminal; run it in a terminal window\n",
        isatty(STDIN_FILENO) ? "output" : "input");
    return 2;
  }
  TermConsole console;
  std::string why;
  if (!console.start(why)) {
    std::fprintf(stderr, "korvalen: %s\n", why.c_str());
    return 2;
  }
  auto program = std::make_unique<Program>(console);
  const int status = program->run();
  const bool given_back = console.stop(why);
  const auto& ended = console.ended();
  if (ended && !ended->message.empty()) std::fprintf(stderr, "korvalen: %s\n", ended->message.c_str());
  // A terminal that went away takes no modes back and reads no message.
  if (!given_back && status != ExitLost) std::fprintf(stderr, "korvalen: %s\n", why.c_str());
  return status;
}

}  // namespace korvalen
