#include "forms/forms.h"
#include "plan/plan.h"
#include "plan/plan_data.h"
#include "util/bytes.h"
#include "util/exits.h"
#include "video/video_services.h"

namespace korvalen {

void TAPE_DO_ZERO(uint8_t* hours_slot) {
  if (hours_slot[0] == '0') hours_slot[0] = ' ';
}

void TAPE_LEADZERO(Program& p) {
  Texts& t = p.texts;
  TAPE_DO_ZERO(t.results.at(t.SEFA_SHORTER_HRS));
  TAPE_DO_ZERO(t.results.at(t.SEFA_LONGER_HRS));
  TAPE_DO_ZERO(t.results.at(t.SEFA_PROGOLD_HRS));
}

void TAPEBLDE(Program& p) {
  p.TAPE_WHICH_SCRN = 'e';
  install_fields(p, TAPE_FD, 2);
  p.TAPE_FLD = 0;
  p.TAPE_CHAR = 0;
  TAPE_ASC2HEX(p);
  TAPE_CALC_TOTMIN(p);
  TAPE_CALC_SHRTLONG(p);
  TAPE_HHMM(p);
  DISP_SCRN_E(p);
}

void DISP_SCRN_E(Program& p) {
  Texts& t = p.texts;
  p.TAPE_WHICH_SCRN = 'e';
  CLR1(p.con, p.scr);
  TAPE_LEADZERO(p);
  p.con.write_string(BANNER.data());
  p.crps(2, 1);
  p.con.write_string(p.SCRN_OFFS != nullptr ? p.SCRN_OFFS : KEYS_RESULTS);
  const Combination* c = find_combination(p.TAPE_SCRNA_KEYS);
  if (c == nullptr) TAPEZFFE(p.con, "\r\ntape:  tape_scrna_keys not found in tbl tapeotof$");
  MOVS(p.con, bytes(c->CONL), t.results.at(t.SEFA_LONGER_CON), 12);
  MOVS(p.con, bytes(c->CONS), t.results.at(t.SEFA_SHORTER_CON), 12);
  TAPE_DO_ZERO(t.results.at(t.SEFA_LONGER_HRS));
  TAPE_DO_ZERO(t.results.at(t.SEFA_SHORTER_HRS));
  p.con.write_string(t.results.text());
  p.con.write_string("\r\n\n$");
  TAPE_DO_ZERO(t.maxima.at(t.SDFB_LONGOLD_HRS));
  TAPE_DO_ZERO(t.maxima.at(t.SDFB_SHORTOLD_HRS));
  p.con.write_string(t.maxima.text());
}

}  // namespace korvalen
