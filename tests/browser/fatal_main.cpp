// The web page with a memory release that fails (insufficient memory), so
// that the browser tests can see a fatal exit in the page.
#include "doors/web/web_page.h"

namespace {

class RefusingConsole : public korvalen::WebConsole {
 public:
  uint16_t resize_memory(uint16_t, uint16_t) override { return 8; }
};

}  // namespace

int main() { korvalen::run_in_page<RefusingConsole>(); }
