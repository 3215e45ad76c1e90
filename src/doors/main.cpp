// korvalen: how many minutes to record at each of two speeds so that one
// programme fits on one cassette and uses it to its end. One executable, two
// ways in: arguments are answered before anything looks at the terminal;
// without any, the screens run in it.
#include "doors/cli/command_line.h"
#include "doors/term/terminal_main.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = korvalen::run_command_line(argc, argv)) return *status;
  return korvalen::run_in_terminal();
}
