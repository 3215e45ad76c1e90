#include "flow/flow.h"
#include "forms/class_tables.h"
#include "forms/forms.h"
#include "frame/exits.h"
#include "frame/frame.h"
#include "plan/plan.h"
#include "plan/plan_data.h"
#include "util/bytes.h"

namespace korvalen {

namespace {

// One pass of a key loop: read a key, prepare, hand it to the screen's
// handler, and say where the flow goes next.
Entry key_loop_step(Program& p, Routine handler, Entry self, Entry forward, void (*prepare)(Program&)) {
  TAPEKEYS(p);
  if (prepare != nullptr) prepare(p);
  handler(p);
  if (p.TAPE_NXT_JMP != Entry::None) return p.TAPE_NXT_JMP;
  if (p.TAPE_SAVE_SUBR == '4') return forward;
  return self;
}

void prepare_a(Program& p) {
  p.TAPE_SCRNA_KEYS = p.TAPE_SAVE_KEYS & 0xFF;
  p.PREV_TBL = TAPE_SCRN;
  p.PREV_TBL_EN = 6;
}

void prepare_d(Program& p) { p.SCRN_OFFS = p.J3 == 'y' ? KEYS_RESULTS_J3 : KEYS_RESULTS; }

// Screen j compares whole keys: only the main-row digits are answers.
Entry screen_j_key(Program& p) {
  TAPEKEYS(p);
  switch (p.TAPE_SAVE_KEYS) {
    case 0x0433:  // main-row "3": the other-device path
      p.J3 = 'y';
      p.TAPE_WHICH_SCRN = 'a';
      install_fields(p, TAPE_FJ, 1);
      p.PREV_TBL = TAPE_SCRN456;
      p.PREV_TBL_EN = 4;
      p.TAPE_SCRNA_KEYS = '3';
      return Entry::TAPEG000;
    case 0x0231:  // main-row "1"
      return Entry::TAPE5000;
    case 0x011B:
      TAPE_EXIT(p);
    default:
      show_error(p, "tape:  enter 1, 3, or esc$", field_cursor(TAPE_FJ[0]));
      return Entry::TAPE2000;
  }
}

void computer_picks(Program& p) {
  p.TAPE_SCRNA_KEYS = '9';
  copy2(p, bytes(SIX), p.plan.TAPESCDA_HRS_D);
  copy2(p, bytes(NINE), p.plan.TAPESCDA_MINS_D);
  copy2(p, bytes(TWO), p.plan.TAPESBDA_HRS_D);
  copy2(p, bytes(THREE), p.plan.TAPESBDA_MINS_D);
  p.PREV_TBL = TAPE_SCRNE1;
  p.PREV_TBL_EN = 3;
}

}  // namespace

void run_screens(Program& p) {
  Entry at = Entry::TAPE1000;
  for (;;) {
    switch (at) {
      case Entry::None:
      case Entry::TAPE1000:
        TAPEBLDJ(p);
        p.TAPE_ERRROW = 13;
        at = Entry::TAPE2000;
        break;
      case Entry::TAPE2000:
        at = screen_j_key(p);
        break;
      case Entry::TAPE5000:
        TAPEBLDZ(p);
        at = Entry::TAPE7000;
        break;
      case Entry::TAPE7000:
        at = key_loop_step(p, TAPEEDIZ, Entry::TAPE7000, Entry::TAPE9000, nullptr);
        break;
      case Entry::TAPE9000:
        computer_picks(p);
        at = Entry::TAPEQ000;
        break;
      case Entry::TAPEE000:
        TAPEBLDA(p);
        at = Entry::TAPEF000;
        break;
      case Entry::TAPEF000:
        TAPEKEYS(p);
        prepare_a(p);
        at = Entry::TAPEG000;
        break;
      case Entry::TAPEG000:
        TAPEEDIA(p);
        at = p.TAPE_NXT_JMP != Entry::None ? p.TAPE_NXT_JMP
             : p.TAPE_SAVE_SUBR == '4'     ? Entry::TAPEI000
                                           : Entry::TAPEF000;
        break;
      case Entry::TAPEI000:
        TAPEBLDB(p);
        at = Entry::TAPEJ000;
        break;
      case Entry::TAPEJ000:
        at = key_loop_step(p, TAPEEDIB, Entry::TAPEJ000, Entry::TAPEM000, nullptr);
        break;
      case Entry::TAPEM000:
        TAPEBLDC(p);
        at = Entry::TAPEN000;
        break;
      case Entry::TAPEN000:
        at = key_loop_step(p, TAPEEDIC, Entry::TAPEN000, Entry::TAPEQ000, nullptr);
        break;
      case Entry::TAPEQ000:
        TAPEBLDD(p);
        at = Entry::TAPER000;
        break;
      case Entry::TAPER000:
        at = key_loop_step(p, TAPEEDID, Entry::TAPER000, Entry::None, prepare_d);
        if (at == Entry::None) {  // screen d is complete: the results
          TAPEBLDE(p);
          at = Entry::TAPEV000;
        }
        break;
      case Entry::TAPEV000:
        TAPEKEYS(p);
        p.TBL_OFFS = TAPEE_SCANCLASS.data();
        p.JMP_OFFS = Entry::TAPEV000;
        TAPEEDIE(p);
        if (p.TAPE_NXT_JMP == Entry::None) TAPEZFFF(p.con);
        at = p.TAPE_NXT_JMP;
        break;
    }
  }
}

}  // namespace korvalen
