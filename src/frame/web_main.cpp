// korvalen in a web page: the same program over the page's console. When a
// run ends the page can start another one.
#include <memory>

#include "console/web_console.h"
#include "frame/program.h"

int main() {
  for (;;) {
    korvalen::WebConsole console;
    auto program = std::make_unique<korvalen::Program>(console);
    const int status = program->run();
    console.finish(status);
    console.wait_for_restart();
  }
}
