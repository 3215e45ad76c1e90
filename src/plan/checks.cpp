#include "forms/forms.h"
#include "plan/plan.h"
#include "plan/plan_data.h"
#include "program/constants.h"
#include "util/bytes.h"

namespace korvalen {

namespace {
// The comparison texts, hours then minutes, in the shared work area.
uint8_t* shorter_text(Program& p) { return p.WK99_99 + 40; }
uint8_t* longer_text(Program& p) { return p.WK99_99 + 44; }
uint8_t* program_text(Program& p) { return p.WK99_99 + 48; }

void join(Program& p, const uint8_t* hours, const uint8_t* minutes, uint8_t* out) {
  copy2(p, hours, out);
  copy2(p, minutes, out + 2);
}
}  // namespace

void MOVESHLO(Program& p) {
  join(p, p.plan.TAPESBDA_HRS_D, p.plan.TAPESBDA_MINS_D, shorter_text(p));
  join(p, p.plan.TAPESCDA_HRS_D, p.plan.TAPESCDA_MINS_D, longer_text(p));
}

void GEN3_PR_LGS(Program& p) {
  MOVESHLO(p);
  if (CMPS(p.con, longer_text(p), shorter_text(p), 4) == Order::Greater) return;
  p.TAPE_ERROR_FOUND = 'y';
  p.crps(p.TAPE_ERRROW, 1);
  TAPE_BLINKERR(p);
  Texts& t = p.texts;
  copy2(p, p.plan.TAPESBDA_HRS_D, t.not_longer.at(t.SHORTHRS));
  copy2(p, p.plan.TAPESBDA_MINS_D, t.not_longer.at(t.SHORTMINS));
  TAPE_DO_ZERO(t.not_longer.at(t.SHORTHRS));
  p.con.write_string(t.not_longer.text());
  TAPE_SET_CURSPOS(p, field_cursor(current_field(p)));
}

void GEN0_PR_LNGSHT(Program& p) {
  p.TAPE_NXT_JMP = Entry::None;
  MOVESHLO(p);
  join(p, p.plan.TAPESDDA_HRS_D, p.plan.TAPESDDA_MINS_D, program_text(p));
  Texts& t = p.texts;
  if (CMPS(p.con, program_text(p), shorter_text(p), 4) != Order::Greater) {
    // The whole programme fits at the shorter speed: no split to compute.
    copy2(p, p.plan.TAPESDDA_HRS_D, t.results.at(t.SEFA_SHORTER_HRS));
    copy2(p, p.plan.TAPESDDA_MINS_D, t.results.at(t.SEFA_SHORTER_MINS));
    copy2(p, bytes(ZEROS), t.results.at(t.SEFA_LONGER_HRS));
    copy2(p, bytes(ZEROS), t.results.at(t.SEFA_LONGER_MINS));
    PREV_STUFF(p);
    DISP_SCRN_E(p);
    p.TAPE_NXT_JMP = Entry::TAPEV000;
    return;
  }
  if (CMPS(p.con, program_text(p), longer_text(p), 4) != Order::Greater) return;
  p.TAPE_ERROR_FOUND = 'y';
  p.crps(p.TAPE_ERRROW, 1);
  TAPE_BLINKERR(p);
  copy2(p, p.plan.TAPESDDA_HRS_D, t.too_long.at(t.MIDPHH));
  copy2(p, p.plan.TAPESDDA_MINS_D, t.too_long.at(t.MIDPMM));
  TAPE_DO_ZERO(t.too_long.at(t.MIDPHH));
  copy2(p, p.plan.TAPESCDA_HRS_D, t.too_long.at(t.MIDLHH));
  copy2(p, p.plan.TAPESCDA_MINS_D, t.too_long.at(t.MIDLMM));
  TAPE_DO_ZERO(t.too_long.at(t.MIDLHH));
  p.con.write_string(t.too_long.text());
  TAPE_SET_CURSPOS(p, field_cursor(current_field(p)));
}

}  // namespace korvalen
