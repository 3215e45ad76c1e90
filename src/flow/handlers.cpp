#include <span>

#include "flow/flow.h"
#include "flow/wiring.h"
#include "forms/class_tables.h"
#include "forms/forms.h"

namespace korvalen {

namespace {

constexpr const char* KEYS_MSG_A = "tape:  must be 0-9, f1, f7, f2, or <esc>$";
constexpr const char* KEYS_MSG_BCD =
    "tape:  enter number (0-9), <escape>, <backspace>, <tab>, <backtab>, \r\n"
    "       <del>, <f6>, <f7>, or <enter>$";

// Where a handler finds what its member leaves out.
enum class Settings {
  Own,      // everything is in the member
  Choice,   // screen z: the error row, scan-code classes, function keys, message
            // and a refused key's next jump from the choice parameters that its
            // builder filled (OTOV_*)
  Results,  // the results screen: the scan-code classes from TBL_OFFS and an
            // ignored key's next jump from JMP_OFFS, as the driver set them; no
            // echo, no message, no error row
};

// What sets one screen's key handler apart from the others.
struct HandlerMember {
  Settings settings = Settings::Own;
  uint8_t error_row = 0;
  const ClassTable* char_class = nullptr;
  const ClassTable* scan_class = nullptr;
  bool f6_filter = false;                   // F6 refused on the other-device path
  std::span<const RouteRow> function_keys;  // routes for keys without a character
  const char* message = nullptr;            // for a refused key
  Entry next_key = Entry::None;             // after a refused key, and TAPE_ERROR_ADR
  uint16_t last_field = 0;                  // TAPE_NBRFLDS
};

// One member per screen, its fields in the order of the handlers' table; those
// that `settings` takes from elsewhere are left empty.
// clang-format off
constexpr HandlerMember EDIZ{.settings = Settings::Choice,  .error_row = 0,
    .char_class = &TAPEZ_CHARCLASS, .scan_class = nullptr,          .f6_filter = false, .function_keys = {},
    .message = nullptr,       .next_key = Entry::TAPE7000, .last_field = 0};
constexpr HandlerMember EDIA{.settings = Settings::Own,     .error_row = 18,
    .char_class = &TAPEA_CHARCLASS, .scan_class = &TAPEA_SCANCLASS, .f6_filter = false, .function_keys = TAPEA_SCAN,
    .message = KEYS_MSG_A,    .next_key = Entry::TAPEF000, .last_field = 0};
constexpr HandlerMember EDIB{.settings = Settings::Own,     .error_row = 13,
    .char_class = &TAPEB_CHARCLASS, .scan_class = &TAPEB_SCANCLASS, .f6_filter = true,  .function_keys = TAPEB_SCAN,
    .message = KEYS_MSG_BCD,  .next_key = Entry::TAPEJ000, .last_field = 1};
constexpr HandlerMember EDIC{.settings = Settings::Own,     .error_row = 13,
    .char_class = &TAPEB_CHARCLASS, .scan_class = &TAPEB_SCANCLASS, .f6_filter = true,  .function_keys = TAPEB_SCAN,
    .message = KEYS_MSG_BCD,  .next_key = Entry::TAPEN000, .last_field = 1};
constexpr HandlerMember EDID{.settings = Settings::Own,     .error_row = 7,
    .char_class = &TAPEB_CHARCLASS, .scan_class = &TAPEB_SCANCLASS, .f6_filter = true,  .function_keys = TAPEB_SCAN,
    .message = KEYS_MSG_BCD,  .next_key = Entry::TAPER000, .last_field = 1};
constexpr HandlerMember EDIE{.settings = Settings::Results, .error_row = 0,
    .char_class = &TAPEE_CHARCLASS, .scan_class = nullptr,          .f6_filter = true,  .function_keys = TAPEE_SCAN,
    .message = nullptr,       .next_key = Entry::None,     .last_field = 0};
// clang-format on

// The class of the key just read, and the rows that bind classes to routines
// for a key of its kind.
struct KeyClass {
  uint8_t cls;
  std::span<const RouteRow> routes;
};

const uint8_t* scan_classes(const Program& p, const HandlerMember& m) {
  switch (m.settings) {
    case Settings::Choice:
      return p.OTOV_SCANOFF;
    case Settings::Results:
      return p.TBL_OFFS;
    case Settings::Own:
      break;
  }
  return m.scan_class->data();
}

KeyClass classify(Program& p, const HandlerMember& m) {
  const uint8_t ch = p.TAPE_SAVE_KEYS & 0xFF;
  if (ch != 0) return {(*m.char_class)[ch], TAPE_NBR2SUBR};
  uint8_t cls = scan_classes(p, m)[p.TAPE_SAVE_KEYS >> 8];
  if (m.f6_filter) {
    FSSS(p, cls);
    if (p.F6 == 'y') cls = 0;
  }
  if (m.settings == Settings::Choice) return {cls, {p.OTOV_SCANTBL, p.OTOV_SCANEN}};
  return {cls, m.function_keys};
}

// Class 0 matches no row.
const RouteRow* find_route(std::span<const RouteRow> routes, uint8_t cls) {
  if (cls == 0) return nullptr;
  for (const RouteRow& row : routes)
    if (row.NBR == cls) return &row;
  return nullptr;
}

void handle_key(Program& p, const HandlerMember& m) {
  const bool results = m.settings == Settings::Results;
  const bool choice = m.settings == Settings::Choice;
  p.TAPE_NXT_JMP = Entry::None;
  if (!results) p.TAPE_ERRROW = choice ? p.OTOV_ROW : m.error_row;

  const KeyClass key = classify(p, m);
  p.TAPE_SAVE_SUBR = key.cls;
  const RouteRow* row = find_route(key.routes, key.cls);

  if (results) {
    // Neither echoed nor refused: a key without a row is ignored.
    if (row != nullptr)
      row->MOVCUR(p);
    else
      p.TAPE_NXT_JMP = p.JMP_OFFS;
    return;
  }
  TAPE_DISP_KEYS(p);
  if (row != nullptr) {
    p.TAPE_NBRFLDS = m.last_field;
    p.TAPE_ERROR_ADR = m.next_key;
    row->MOVCUR(p);
    return;
  }
  show_error(p, choice ? p.OTOV_MSGOFF : m.message, p.TAPE_CURR_CURSPOS);
  p.TAPE_NXT_JMP = choice ? p.OTOV_ERROFF : m.next_key;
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
