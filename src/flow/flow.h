// The screen sequence and the keys that move between screens.
#pragma once

#include "program/program.h"

namespace korvalen {

// Runs the screens from the first one; returns only by termination.
void run_screens(Program& p);

void TAPE_PREVSCRN(Program& p);
void TAPE_F6(Program& p);
// Start over: the flow continues at the first screen, built afresh.
void TAPE1000(Program& p);
void FSSS(Program& p, uint8_t cls);

// Key handlers, one for each screen that takes keys.
void TAPEEDIZ(Program& p);
void TAPEEDIA(Program& p);
void TAPEEDIB(Program& p);
void TAPEEDIC(Program& p);
void TAPEEDID(Program& p);
void TAPEEDIE(Program& p);
void TAPE_DISP_KEYS(Program& p);

}  // namespace korvalen
