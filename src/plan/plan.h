// The recording plan's routines: combination choice, consistency checks,
// the split calculation, and the builders of every screen.
#pragma once

#include "program/program.h"

namespace korvalen {

void GEN4_PR_OTOF(Program& p);

void MOVESHLO(Program& p);
void GEN3_PR_LGS(Program& p);
void GEN0_PR_LNGSHT(Program& p);

void TAPE_ASC2HEX(Program& p);
void TAPE_CALC_TOTMIN(Program& p);
void TAPE_CALC_SHRTLONG(Program& p);
void TAPE_HHMM(Program& p);
void PREV_STUFF(Program& p);

void TAPEBLDE(Program& p);
void DISP_SCRN_E(Program& p);
void TAPE_LEADZERO(Program& p);
void TAPE_DO_ZERO(uint8_t* hours_slot);

void TAPEBLD_SAHA(Program& p);
void TAPEBLDJ(Program& p);
void TAPEBLDZ(Program& p);
void TAPEBLDA(Program& p);
void TAPEBLDB(Program& p);
void TAPEBLDC(Program& p);
void TAPEBLDD(Program& p);

// Copies of two characters into a text slot, checked like every other copy.
void copy2(Program& p, const uint8_t* src, uint8_t* dst);

}  // namespace korvalen
