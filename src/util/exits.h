// The two ways a run ends besides the normal exit: the fatal exit, which
// writes its message where the cursor stands, and the silent one.
#pragma once

#include "console/console.h"

namespace korvalen {

constexpr int ExitNormal = 0;
constexpr int ExitFatal = 1;

// Writes the "$"-terminated message at the cursor, then ends the program.
[[noreturn]] void TAPEZFFE(Console& con, const char* message);
// Ends the program, writing nothing.
[[noreturn]] void TAPEZFFF(Console& con);

}  // namespace korvalen
