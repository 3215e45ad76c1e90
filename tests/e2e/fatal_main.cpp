// The terminal program with a memory release that fails (insufficient
// memory), so that the end-to-end tests can see its fatal exit.
#include "doors/term/terminal_main.h"

namespace {

class RefusingConsole : public korvalen::TerminalConsole {
 public:
  uint16_t resize_memory(uint16_t, uint16_t) override { return 8; }
};

}  // namespace

int main() { return korvalen::run_in_terminal<RefusingConsole>(); }
