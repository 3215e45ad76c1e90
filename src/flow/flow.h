// The screen sequence and the keys that move between screens.
#pragma once

#include "program/program.h"

namespace korvalen {

// The screens from the first one, until they need a key.
void start_screens(Program& p);
// The screens from the step that waits for a key, with this key, until they
// need the next one.
void feed_screens(Program& p, uint16_t key);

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
