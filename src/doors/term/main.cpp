// korvalen: how many minutes to record at each of two speeds so that one
// programme fits on one cassette and uses it to its end.
#include "doors/term/terminal_main.h"

int main(int argc, char** argv) { return korvalen::run_in_terminal(argc, argv); }
