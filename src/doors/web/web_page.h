// The program's runs in a web page, one after the other: when a run ends the
// page can start another one.
#pragma once

#include <memory>

#include "doors/web/web_console.h"
#include "flow/startup.h"
#include "program/program.h"

namespace korvalen {

template <class PageConsole = WebConsole>
void run_in_page() {
  struct Run {
    PageConsole console;
    Program program{console};
  };
  // The run the page shows; made afresh, the old one gone first, whenever
  // the page asks for another.
  static std::unique_ptr<Run> run;
  WebConsole::serve([] {
    run.reset();
    run = std::make_unique<Run>();
    start_program(run->program);
    run->console.begin();
  });
}

}  // namespace korvalen
