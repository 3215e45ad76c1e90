#include <iterator>
#include <optional>
#include <span>

#include "flow/flow.h"
#include "flow/startup.h"
#include "flow/wiring.h"
#include "forms/class_tables.h"
#include "forms/forms.h"
#include "help/help.h"
#include "plan/plan.h"
#include "plan/plan_data.h"
#include "program/constants.h"
#include "util/bytes.h"
#include "util/exits.h"

namespace korvalen {

namespace {

void prepare_a(Program& p) {
  p.TAPE_SCRNA_KEYS = p.TAPE_SAVE_KEYS & 0xFF;
  p.PREV_TBL = TAPE_SCRN;
  p.PREV_TBL_EN = 6;
}

void prepare_d(Program& p) { p.SCRN_OFFS = p.J3 == 'y' ? KEYS_RESULTS_J3 : KEYS_RESULTS; }

// Screen j compares whole keys: only the main-row digits are answers.
Entry screen_j_key(Program& p, std::optional<uint16_t>& key) {
  TAPEKEYS(p, key);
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

// Points that build a screen and go on at its next-key point.
struct BuildPoint {
  Entry at;
  Routine build;
  Entry next;
};
constexpr BuildPoint BUILD_POINTS[] = {
    {Entry::TAPE5000, TAPEBLDZ, Entry::TAPE7000}, {Entry::TAPEE000, TAPEBLDA, Entry::TAPEF000},
    {Entry::TAPEI000, TAPEBLDB, Entry::TAPEJ000}, {Entry::TAPEM000, TAPEBLDC, Entry::TAPEN000},
    {Entry::TAPEQ000, TAPEBLDD, Entry::TAPER000},
};

// Key loops: the screen's handler, its preparation of each key, and where a
// completed screen goes. Screen d's completion builds the results.
struct KeyPoint {
  Entry at;
  Routine handler;
  void (*prepare)(Program&);
  Entry forward;
};
constexpr KeyPoint KEY_POINTS[] = {
    {Entry::TAPE7000, TAPEEDIZ, nullptr, Entry::TAPE9000},
    {Entry::TAPEJ000, TAPEEDIB, nullptr, Entry::TAPEM000},
    {Entry::TAPEN000, TAPEEDIC, nullptr, Entry::TAPEQ000},
    {Entry::TAPER000, TAPEEDID, prepare_d, Entry::None},
};

// Where the flow goes after the handler of screen a (or any key loop): a
// submitted screen is done.
Entry after_handler(const Program& p, Entry self, Entry forward) {
  if (p.TAPE_NXT_JMP != Entry::None) return p.TAPE_NXT_JMP;
  return p.TAPE_SAVE_SUBR == SubmitClass ? forward : self;
}

bool takes_key(std::span<const Entry> key_steps, Entry at) {
  for (Entry k : key_steps)
    if (k == at) return true;
  return false;
}

// One step of the flow from `at`; `key` is the key fed, which the step's key
// read takes (TAPEKEYS), and none for a step the flow runs on to. Returns
// where the flow goes on.
Entry step(Program& p, Entry at, std::optional<uint16_t>& key) {
  for (const auto& b : BUILD_POINTS)
    if (b.at == at) {
      b.build(p);
      return b.next;
    }
  for (const auto& k : KEY_POINTS)
    if (k.at == at) {
      TAPEKEYS(p, key);
      if (k.prepare != nullptr) k.prepare(p);
      k.handler(p);
      const Entry next = after_handler(p, at, k.forward);
      if (next != Entry::None) return next;
      TAPEBLDE(p);  // screen d is complete
      return Entry::TAPEV000;
    }
  if (const Entry next = help_step(p, at, key); next != Entry::None) return next;
  switch (at) {
    case Entry::TAPE2000:
      return screen_j_key(p, key);
    case Entry::TAPE9000:
      computer_picks(p);
      return Entry::TAPEQ000;
    case Entry::TAPEF000:
      TAPEKEYS(p, key);
      prepare_a(p);
      return Entry::TAPEG000;
    case Entry::TAPEG000:
      TAPEEDIA(p);
      return after_handler(p, Entry::TAPEF000, Entry::TAPEI000);
    case Entry::TAPEV000:
      TAPEKEYS(p, key);
      p.TBL_OFFS = TAPEE_SCANCLASS.data();
      p.JMP_OFFS = Entry::TAPEV000;
      TAPEEDIE(p);
      if (p.TAPE_NXT_JMP == Entry::None) TAPEZFFF(p.con);
      return p.TAPE_NXT_JMP;
    case Entry::TAPE1000:  // start and start over
      TAPEBLDJ(p);
      p.TAPE_ERRROW = 13;
      return Entry::TAPE2000;
    default:
      TAPEZFFE(p.con, "\r\ntape:  re-entry point has no step (step)$");
  }
}

// Runs the steps from `at` until one needs a key, and stops there.
void run_until_key(Program& p, Entry at, std::span<const Entry> key_steps) {
  while (!takes_key(key_steps, at)) {
    std::optional<uint16_t> none;
    at = step(p, at, none);
  }
  p.waiting_at = at;
}

}  // namespace

void install_wiring(Program& p) {
  p.GENE_DO_TBL = GENE_DO_NBR;
  p.GENE_DO_TBL_EN = std::size(GENE_DO_NBR);
  p.OTOV_SCANTBL = TAPEZ_SCAN;
  p.OTOV_SCANEN = std::size(TAPEZ_SCAN);
}

void start_screens(Program& p, std::span<const Entry> key_steps) {
  install_wiring(p);
  run_until_key(p, Entry::TAPE1000, key_steps);
}

void feed_screens(Program& p, uint16_t key, std::span<const Entry> key_steps) {
  std::optional<uint16_t> fed = key;
  const Entry next = step(p, p.waiting_at, fed);
  // The key is still there when the step it was fed to reads none: it
  // would be lost.
  if (fed) TAPEZFFE(p.con, "\r\ntape:  key fed to a step that reads none (feed_screens)$");
  run_until_key(p, next, key_steps);
}

}  // namespace korvalen
