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

extern const ReturnRow TAPE_SCRNZ[2];
extern const ReturnRow TAPE_SCRN123[6];
extern const ReturnRow TAPE_SCRN[6];
extern const ReturnRow TAPE_SCRN456[4];
extern const ReturnRow TAPE_SCRNE1[3];

}  // namespace korvalen
