// Start-up and the normal exit.
#pragma once

#include "program/program.h"

namespace korvalen {

void TAPEPSEN(Program& p, uint16_t psp);
void TAPEMEMG(Program& p);
// Clears the screen, cursor to the top-left corner, ends the program.
[[noreturn]] void TAPE_EXIT(Program& p);

}  // namespace korvalen
