#include "forms/forms.h"
#include "plan/plan.h"
#include "plan/plan_data.h"
#include "util/bytes.h"

namespace korvalen {

void copy2(Program& p, const uint8_t* src, uint8_t* dst) { MOVS(p.con, src, dst, 2); }

void GEN4_PR_OTOF(Program& p) {
  p.TAPE_ERROR_FOUND = 'n';
  p.TAPE_NXT_JMP = Entry::None;
  const Combination* c = find_combination(p.plan_at(current_field(p).FDOFF)[0]);
  if (c != nullptr) {
    copy2(p, bytes(c->SHHH), p.plan.TAPESBDA_HRS_D);
    copy2(p, bytes(c->SHMM), p.plan.TAPESBDA_MINS_D);
    copy2(p, bytes(c->LOHH), p.plan.TAPESCDA_HRS_D);
    copy2(p, bytes(c->LOMM), p.plan.TAPESCDA_MINS_D);
    p.TAPE_NXT_JMP = c->JMPF;
    return;
  }
  p.TAPE_ERROR_FOUND = 'y';
  show_error(p, "tape:  must be 0-9, f1, f7, f2, or <esc>$", p.TAPE_CURR_CURSPOS);
}

}  // namespace korvalen
