#include "forms/forms.h"
#include "util/bytes.h"

namespace korvalen {

const char* const ERROR_LINE_BLANKS =
    "                                                                                "
    "                                                                                $";

namespace {
constexpr uint32_t TicksPerDay = 1573040;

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
  // The two counts live in the work area while the pause lasts.
  store32(p.WK99_99, p.con.ticks());
  for (;;) {
    uint32_t now = p.con.ticks();
    if (now < load32(p.WK99_99)) now += TicksPerDay;  // midnight passed
    store32(p.WK99_99 + 4, now);
    const auto elapsed = static_cast<int32_t>(load32(p.WK99_99 + 4) - load32(p.WK99_99));
    if (elapsed > p.BEL2_NBR_TICKS) break;
    p.con.idle();
  }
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
