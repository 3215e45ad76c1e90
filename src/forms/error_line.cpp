#include "forms/forms.h"
#include "util/bytes.h"

namespace korvalen {

const char* const ERROR_LINE_BLANKS =
    "                                                                                "
    "                                                                                $";

namespace {
void store32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t load32(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return v;
}
}  // namespace

void STALL(Program& p) {
  MOVS(p.con, p.WK99_99, p.SAVE_OTHER_WK99_TOP, sizeof p.SAVE_OTHER_WK99_TOP);
  // The start count lives in the work area while the pause is marked. The
  // screen as it stands is held for the pause's ticks by the door that shows
  // it; the program goes on at once to what follows the pause.
  store32(p.WK99_99, p.con.ticks());
  p.con.hold(load32(p.WK99_99), p.BEL2_NBR_TICKS);
  CRPS(p.con, p.scr);
  MOVS(p.con, p.SAVE_OTHER_WK99_TOP, p.WK99_99, sizeof p.SAVE_OTHER_WK99_TOP);
}

void TAPE_BLINKERR(Program& p) {
  p.crps(p.TAPE_ERRROW, 1);
  p.con.write_string(ERROR_LINE_BLANKS);
  p.BEL2_NBR_TICKS = 1;
  STALL(p);
  p.crps(p.TAPE_ERRROW, 1);
}

void show_error(Program& p, const uint8_t* message, uint16_t cursor_after) {
  TAPE_BLINKERR(p);
  p.con.write_string(message);
  TAPE_SET_CURSPOS(p, cursor_after);
}

}  // namespace korvalen
