#include "plan/plan.h"
#include "util/bytes.h"

namespace korvalen {

void TAPE_ASC2HEX(Program& p) {
  Plan& d = p.plan;
  AN2H(p.con, d.TAPESBDA_HRS_D, 2, p.TAPESBDA_HRS_H);
  AN2H(p.con, d.TAPESBDA_MINS_D, 2, p.TAPESBDA_MINS_H);
  AN2H(p.con, d.TAPESCDA_HRS_D, 2, p.TAPESCDA_HRS_H);
  AN2H(p.con, d.TAPESCDA_MINS_D, 2, p.TAPESCDA_MINS_H);
  AN2H(p.con, d.TAPESDDA_HRS_D, 2, p.TAPESDDA_HRS_H);
  AN2H(p.con, d.TAPESDDA_MINS_D, 2, p.TAPESDDA_MINS_H);
}

void TAPE_CALC_TOTMIN(Program& p) {
  p.SHORTER = static_cast<uint16_t>(60 * p.TAPESBDA_HRS_H + p.TAPESBDA_MINS_H);
  p.LONGER = static_cast<uint16_t>(60 * p.TAPESCDA_HRS_H + p.TAPESCDA_MINS_H);
  p.PROGRAM = static_cast<uint16_t>(60 * p.TAPESDDA_HRS_H + p.TAPESDDA_MINS_H);
}

void TAPE_CALC_SHRTLONG(Program& p) {
  // Multiply first and divide last, keeping the whole product.
  const uint16_t d1 = static_cast<uint16_t>(p.LONGER - p.PROGRAM);
  const uint32_t product = static_cast<uint32_t>(d1) * p.SHORTER;
  const uint16_t d2 = static_cast<uint16_t>(p.LONGER - p.SHORTER);
  p.SHORTER_MINS_REC = static_cast<uint16_t>(product / d2);
  p.LONGER_MINS_REC = static_cast<uint16_t>(p.PROGRAM - p.SHORTER_MINS_REC);
}

namespace {
// value right-aligned into a two-character slot that holds "00".
void digits_into(Program& p, uint16_t value, uint8_t* slot) {
  p.XN2XBASE = 10;
  const uint16_t n = XN2X(p.con, value, p.XN2XBASE, p.XN2XWK20);
  MOVS(p.con, p.XN2XWK20, slot + 2 - n, n);
}
void hours_minutes(Program& p, uint16_t minutes, uint8_t* hours_slot, uint8_t* minutes_slot) {
  digits_into(p, static_cast<uint16_t>(minutes / 60), hours_slot);
  digits_into(p, static_cast<uint16_t>(minutes % 60), minutes_slot);
}
}  // namespace

void TAPE_HHMM(Program& p) {
  Texts& t = p.texts;
  for (Span s : {t.SEFA_SHORTER_HRS, t.SEFA_SHORTER_MINS, t.SEFA_LONGER_HRS, t.SEFA_LONGER_MINS})
    FILK(p.con, t.results.at(s), 2, '0');
  hours_minutes(p, p.SHORTER_MINS_REC, t.results.at(t.SEFA_SHORTER_HRS), t.results.at(t.SEFA_SHORTER_MINS));
  hours_minutes(p, p.LONGER_MINS_REC, t.results.at(t.SEFA_LONGER_HRS), t.results.at(t.SEFA_LONGER_MINS));
  PREV_STUFF(p);
}

void PREV_STUFF(Program& p) {
  Texts& t = p.texts;
  copy2(p, p.plan.TAPESDDA_HRS_D, t.results.at(t.SEFA_PROGOLD_HRS));
  copy2(p, p.plan.TAPESDDA_MINS_D, t.results.at(t.SEFA_PROGOLD_MINS));
}

}  // namespace korvalen
