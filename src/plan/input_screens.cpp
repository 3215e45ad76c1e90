#include <string>

#include "forms/class_tables.h"
#include "forms/forms.h"
#include "plan/plan.h"
#include "plan/plan_data.h"
#include "util/bytes.h"
#include "util/exits.h"
#include "video/video_services.h"

namespace korvalen {

namespace {

// Texts of the input screens. NUL cells ("\0") mark the input fields.
using namespace std::string_literals;

const std::string HINT = std::string(32, ' ') + "puzzled?  hit f1" + std::string(33, ' ');

const std::string TEXT_J = std::string(15, ' ') + "i will record on a ...\r\n\n" + std::string(17, ' ') +
                           "1 -- vcr (videocasette recorder)\r\n" + std::string(17, ' ') +
                           "3 -- other device (dvd, cd, reel-to-reel, etc.)$";

const std::string HINT_Z = HINT + "$";
const std::string TEXT_Z = std::string(20, ' ') + "1 -- computer will pick recording speeds\r\n" +
                           std::string(20, ' ') + "2 -- user will pick recording speeds\r\n\n" +
                           std::string(28, ' ') + "enter number (1 or 2):  \0$"s;

const std::string TEXT_A = "\r\n" + HINT + "\r\n\n" + std::string(18, ' ') +
                           "i will use a standard (t-120) videocasette\r\n" + std::string(18, ' ') +
                           "and this combination of recording speeds:\r\n\n" +
                           "     0 - optimal sp & lp      4 - standard sp & lp      7 - exact sp & lp\r\n" +
                           "     1 - optimal lp & slp     5 - standard lp & slp     8 - exact lp & slp\r\n" +
                           "     2 - optimal sp & slp     6 - standard sp & slp     9 - exact sp & slp\r\n" +
                           "     3 - other speeds or non-standard videocasette\r\n\n" + std::string(18, ' ') +
                           "enter number (0-9):  \0$"s;

const std::string MAX_LINE = "could record for a maximum of \0\0 hours and \0\0 minutes.  <hit enter>"s;

const std::string TEXT_B =
    "you will record a single program at two different speeds, a longer speed \r\n"
    "and a shorter speed.  the shorter speed has the shorter maximum recording\r\n"
    "time.\r\n\n"
    "for videocasettes, sp is shorter than lp.  lp is shorter than slp.\r\n"
    "for dvd's, the 2-hour speed is shorter than the 4-hour speed\r\n\n"
    "if you recorded the ENTIRE videocasette/dvd/cd at the SHORTER speed, you \r\n" +
    MAX_LINE + "$";

const std::string TEXT_C =
    "you will record a single program at two different speeds, a shorter speed \r\n"
    "and a longer speed.  the longer speed has the longer maximum recording\r\n"
    "time.\r\n\n"
    "for videocasettes, slp is longer than lp.  lp is longer than sp.\r\n"
    "for dvd's, the 4-hour speed is longer than the 2-hour speed\r\n\n"
    "if you recorded the ENTIRE videocasette/dvd/cd at the LONGER speed, you \r\n" +
    MAX_LINE + "$";

const std::string TEXT_D = "\r\n" + std::string(15, ' ') +
                           "the total run time of the program i want to record \r\n" + std::string(15, ' ') +
                           "is \0\0 hours and \0\0 minutes.  <hit enter>$"s;

const std::string RULE_D = std::string(80, '=') + "\r\n\n\n$";

constexpr const char* KEYS_J = "esc-exit$";
constexpr const char* KEYS_ZA = "esc-exit  f1-help  f7-prev scrn  f2-start over  $";
constexpr const char* KEYS_BC_J3 = "esc-exit  f7-prev scrn  f2-start over$";
constexpr const char* KEYS_BCD = "esc-exit  f6-change recording speeds  f7-prev scrn  f2-start over$";

const Combination& combination_in_force(Program& p) {
  const Combination* c = find_combination(p.TAPE_SCRNA_KEYS);
  if (c == nullptr) TAPEZFFE(p.con, "\r\ntape:  tape_scrna_keys not found in tbl tapeotof$");
  return *c;
}

void write(Program& p, const std::string& text) {
  p.con.write_string(reinterpret_cast<const uint8_t*>(text.data()));
}

void start_on_field(Program& p) {
  cursor_to_field(p, p.GENE_EX_ADRTBL[0]);
  p.TAPE_FLD = 0;
  p.TAPE_CHAR = 0;
}

// Screens b, c and d share their steps.
void build_time_screen(
    Program& p, uint8_t letter, const FieldDescriptor* table, const std::string& text, const char* keys) {
  p.TAPE_WHICH_SCRN = letter;
  install_fields(p, table, 2);
  CLRDATA(p);
  TAPEBLD_SAHA(p);
  p.con.write_string(keys);
  p.crps(4, 1);
  write(p, text);
}

}  // namespace

void TAPEBLD_SAHA(Program& p) {
  CLR1(p.con, p.scr);
  p.crps(1, 1);
  p.con.write_string(BANNER.data());
  p.crps(2, 1);
}

void TAPEBLDJ(Program& p) {
  p.TAPE_WHICH_SCRN = 'j';
  p.J3 = 0;
  TAPEBLD_SAHA(p);
  p.con.write_string(KEYS_J);
  p.crps(8, 1);
  write(p, TEXT_J);
}

void TAPEBLDZ(Program& p) {
  p.SOFF_INDEX = 0;
  p.TAPE_WHICH_SCRN = 'z';
  install_fields(p, TAPE_FZ, 1);
  p.PREV_TBL = TAPE_SCRNZ;
  p.PREV_TBL_EN = 2;
  p.OTOV_TBLADR = TAPEOTOT;
  p.OTOV_ROW = 13;
  p.OTOV_ERROFF = Entry::TAPE7000;
  p.OTOV_MSGOFF = "tape:  enter 1, 2, f1, or <esc>$";
  p.OTOV_SCANOFF = TAPEZ_SCANCLASS.data();
  // The routes of those classes (OTOV_SCANTBL) are the flow's, handed down at start.
  CLRDATA(p);
  TAPEBLD_SAHA(p);
  p.con.write_string(KEYS_ZA);
  p.crps(5, 1);
  write(p, HINT_Z);
  p.crps(8, 1);
  write(p, TEXT_Z);
  start_on_field(p);
}

void TAPEBLDA(Program& p) {
  p.SOFF_INDEX = 0;
  p.TAPE_WHICH_SCRN = 'a';
  install_fields(p, TAPE_FA, 1);
  p.PREV_TBL = TAPE_SCRN123;
  p.PREV_TBL_EN = 6;
  CLRDATA(p);
  TAPEBLD_SAHA(p);
  p.con.write_string(KEYS_ZA);
  p.crps(4, 1);
  write(p, TEXT_A);
  start_on_field(p);
}

void TAPEBLDB(Program& p) {
  build_time_screen(p, 'b', TAPE_FB, TEXT_B, p.J3 == 'y' ? KEYS_BC_J3 : KEYS_BCD);
  start_on_field(p);
}

void TAPEBLDC(Program& p) {
  build_time_screen(p, 'c', TAPE_FC, TEXT_C, p.J3 == 'y' ? KEYS_BC_J3 : KEYS_BCD);
  const Combination& c = combination_in_force(p);
  Texts& t = p.texts;
  MOVS(p.con, bytes(c.CONS), t.shorter_max.at(t.SCFA_SHORTER_CON), 12);
  copy2(p, p.plan.TAPESBDA_HRS_D, t.shorter_max.at(t.SCFA_SHORTOLD_HRS));
  copy2(p, p.plan.TAPESBDA_MINS_D, t.shorter_max.at(t.SCFA_SHORTOLD_MINS));
  TAPE_DO_ZERO(t.shorter_max.at(t.SCFA_SHORTOLD_HRS));
  p.con.write_string(t.shorter_max.text());
  start_on_field(p);
}

void TAPEBLDD(Program& p) {
  build_time_screen(p, 'd', TAPE_FD, TEXT_D, p.J3 == 'y' ? KEYS_RESULTS_J3 : KEYS_BCD);
  p.crps(13, 1);
  write(p, RULE_D);
  const Combination& c = combination_in_force(p);
  Texts& t = p.texts;
  MOVS(p.con, bytes(c.CONL), t.maxima.at(t.SDFB_LONGER_CON), 12);
  copy2(p, p.plan.TAPESCDA_HRS_D, t.maxima.at(t.SDFB_LONGOLD_HRS));
  copy2(p, p.plan.TAPESCDA_MINS_D, t.maxima.at(t.SDFB_LONGOLD_MINS));
  MOVS(p.con, bytes(c.CONS), t.maxima.at(t.SDFB_SHORTER_CON), 12);
  copy2(p, p.plan.TAPESBDA_HRS_D, t.maxima.at(t.SDFB_SHORTOLD_HRS));
  copy2(p, p.plan.TAPESBDA_MINS_D, t.maxima.at(t.SDFB_SHORTOLD_MINS));
  TAPE_DO_ZERO(t.maxima.at(t.SDFB_LONGOLD_HRS));
  TAPE_DO_ZERO(t.maxima.at(t.SDFB_SHORTOLD_HRS));
  p.con.write_string(t.maxima.text());
  start_on_field(p);
}

}  // namespace korvalen
