// The program's runs in a web page, one after the other: when a run ends the
// page can start another one.
#pragma once

#include <memory>

#include "doors/web/web_console.h"
#include "program/program.h"

namespace korvalen {

template <class PageConsole = WebConsole>
[[noreturn]] void run_in_page() {
  for (;;) {
    PageConsole console;
    auto program = std::make_unique<Program>(console);
    const int status = program->run();
    console.finish(status);
    console.wait_for_restart();
  }
}

}  // namespace korvalen
