#include "flow/flow.h"
#include "forms/class_tables.h"
#include "forms/forms.h"
#include "forms/wiring.h"
#include "help/help.h"

namespace korvalen {

// clang-format off
const RouteRow TAPEZ_SCAN[4] = {
    {'2', TAPE_DEL}, {'3', TAPE_HELP_SUB_Z}, {'0', TAPE_PREVSCRN}, {'7', TAPE1000}};
const RouteRow TAPEA_SCAN[4] = {
    {'2', TAPE_DEL}, {'3', TAPE_F1}, {'0', TAPE_PREVSCRN}, {'7', TAPE1000}};
const RouteRow TAPEB_SCAN[5] = {{'0', TAPE_PREVSCRN},
                                {'1', TAPE_BAKT},
                                {'2', TAPE_DEL},
                                {'3', TAPE_F6},
                                {'7', TAPE1000}};
const RouteRow TAPEE_SCAN[3] = {{'0', TAPE_PREVSCRN}, {'3', TAPE_F6}, {'7', TAPE1000}};
// clang-format on

namespace {

constexpr const char* KEYS_MSG_BCD =
    "tape:  enter number (0-9), <escape>, <backspace>, <tab>, <backtab>, \r\n"
    "       <del>, <f6>, <f7>, or <enter>$";

// What sets one screen's key handler apart from the others. Screen z takes
// its settings from the choice parameters its builder filled; the results
// screen from what the driver set before the key.
struct HandlerMember {
  uint8_t error_row;  // 0: from OTOV_ROW
  const ClassTable* char_class;
  const ClassTable* scan_class;  // nullptr: from OTOV_SCANOFF or TBL_OFFS
  bool f6_filter;
  const RouteRow* scan_routes;  // nullptr: from OTOV_SCANTBL
  uint16_t scan_route_count;
  const char* message;  // nullptr: from OTOV_MSGOFF
  Entry next_key;       // None: from OTOV_ERROFF or JMP_OFFS
  uint16_t last_field;
  bool results;  // no echo, no message: refused keys are ignored
};

// clang-format off
constexpr HandlerMember EDIZ{0, &TAPEZ_CHARCLASS, nullptr, false, nullptr, 0, nullptr, Entry::None, 0, false};
constexpr HandlerMember EDIA{18, &TAPEA_CHARCLASS, &TAPEA_SCANCLASS, false, TAPEA_SCAN, 4,
                             "tape:  must be 0-9, f1, f7, f2, or <esc>$", Entry::TAPEF000, 0, false};
constexpr HandlerMember EDIB{13, &TAPEB_CHARCLASS, &TAPEB_SCANCLASS, true, TAPEB_SCAN, 5,
                             KEYS_MSG_BCD, Entry::TAPEJ000, 1, false};
constexpr HandlerMember EDIC{13, &TAPEB_CHARCLASS, &TAPEB_SCANCLASS, true, TAPEB_SCAN, 5,
                             KEYS_MSG_BCD, Entry::TAPEN000, 1, false};
constexpr HandlerMember EDID{7, &TAPEB_CHARCLASS, &TAPEB_SCANCLASS, true, TAPEB_SCAN, 5,
                             KEYS_MSG_BCD, Entry::TAPER000, 1, false};
constexpr HandlerMember EDIE{0, &TAPEE_CHARCLASS, nullptr, true, TAPEE_SCAN, 3, nullptr, Entry::None, 0, true};
// clang-format on

const RouteRow* find_route(const RouteRow* table, uint16_t rows, uint8_t cls) {
  for (uint16_t i = 0; i < rows; ++i)
    if (table[i].NBR == cls) return &table[i];
  return nullptr;
}

void handle_key(Program& p, const HandlerMember& m) {
  p.TAPE_NXT_JMP = Entry::None;
  const bool screen_z = m.scan_class == nullptr && !m.results;
  if (!m.results) p.TAPE_ERRROW = screen_z ? p.OTOV_ROW : m.error_row;

  const uint8_t ch = p.TAPE_SAVE_KEYS & 0xFF;
  const RouteRow* routes;
  uint16_t rows;
  uint8_t cls;
  if (ch == 0) {
    const uint8_t* scan_class = m.results ? p.TBL_OFFS : screen_z ? p.OTOV_SCANOFF : m.scan_class->data();
    cls = scan_class[p.TAPE_SAVE_KEYS >> 8];
    if (m.f6_filter) {
      FSSS(p, cls);
      if (p.F6 == 'y') cls = 0;
    }
    routes = screen_z ? p.OTOV_SCANTBL : m.scan_routes;
    rows = screen_z ? p.OTOV_SCANEN : m.scan_route_count;
  } else {
    cls = (*m.char_class)[ch];
    routes = TAPE_NBR2SUBR;
    rows = 6;
  }
  p.TAPE_SAVE_SUBR = cls;

  const RouteRow* row = cls == 0 ? nullptr : find_route(routes, rows, cls);
  if (m.results) {
    if (row != nullptr)
      row->MOVCUR(p);
    else
      p.TAPE_NXT_JMP = p.JMP_OFFS;
    return;
  }

  TAPE_DISP_KEYS(p);
  if (row != nullptr) {
    p.TAPE_NBRFLDS = m.last_field;
    p.TAPE_ERROR_ADR = screen_z ? Entry::TAPE7000 : m.next_key;
    row->MOVCUR(p);
    return;
  }
  show_error(p, screen_z ? p.OTOV_MSGOFF : m.message, p.TAPE_CURR_CURSPOS);
  p.TAPE_NXT_JMP = screen_z ? p.OTOV_ERROFF : m.next_key;
}

}  // namespace

void TAPE_DISP_KEYS(Program& p) {
  p.crps(p.TAPE_ERRROW, 1);
  p.con.write_string(ERROR_LINE_BLANKS);
  TAPE_SET_CURSPOS(p, p.TAPE_CURR_CURSPOS);
  if (storable(p.TAPE_SAVE_KEYS)) p.con.write_char(p.TAPE_SAVE_KEYS & 0xFF);
}

void TAPEEDIZ(Program& p) { handle_key(p, EDIZ); }
void TAPEEDIA(Program& p) { handle_key(p, EDIA); }
void TAPEEDIB(Program& p) { handle_key(p, EDIB); }
void TAPEEDIC(Program& p) { handle_key(p, EDIC); }
void TAPEEDID(Program& p) { handle_key(p, EDID); }
void TAPEEDIE(Program& p) { handle_key(p, EDIE); }

}  // namespace korvalen
