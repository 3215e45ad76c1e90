#include "flow/flow.h"
#include "util/exits.h"

namespace korvalen {

void TAPE_PREVSCRN(Program& p) {
  p.TAPE_FLD = 0;
  p.TAPE_CHAR = 0;
  if (p.PREV_TBL_EN == 0)
    TAPEZFFE(p.con, "\r\ntape:  table tape_scrn or table tape_scrn123has no entries (tape_prevscrn)$");
  for (uint16_t i = 0; i < p.PREV_TBL_EN; ++i) {
    if (p.PREV_TBL[i].NBR == p.TAPE_WHICH_SCRN) {
      p.TAPE_NXT_JMP = p.PREV_TBL[i].RBLD;
      return;
    }
  }
  TAPEZFFE(p.con, "\n\rtape:  scrn nbr not found in tbl tape_scrn$");
}

void TAPE_F6(Program& p) {
  p.TAPE_FLD = 0;
  p.TAPE_CHAR = 0;
  p.TAPE_NXT_JMP = Entry::TAPEE000;
}

void TAPE1000(Program& p) { p.TAPE_NXT_JMP = Entry::TAPE1000; }

void FSSS(Program& p, uint8_t cls) {
  p.F6 = 0;
  if (p.J3 == 'y' && cls == '3') p.F6 = 'y';
}

}  // namespace korvalen
