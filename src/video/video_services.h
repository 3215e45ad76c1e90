// Screen-mode table, checked cursor positioning and clearing the screen.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace korvalen {

struct ScreenModeRecord {
  uint8_t SCMDTBRC_MO;  // equipment word & 0x30
  uint8_t SCMDTBRC_RO;  // highest row, from 0
  uint8_t SCMDTBRC_CO;  // highest column, from 0
};

inline constexpr ScreenModeRecord SCMDTBRC[3] = {
    {0x10, 24, 39},  // 40 x 25 colour
    {0x20, 24, 79},  // 80 x 25 colour
    {0x30, 24, 79},  // 80 x 25 monochrome
};

struct ScreenState {
  uint8_t CRPSROW = 0;  // requested position, from 1
  uint8_t CRPSCOL = 0;
  uint8_t SCMDROWS = 0;  // highest row and column, from 0
  uint8_t SCMDCOLS = 0;
  uint8_t CLR_ROW = 0;  // the clear-screen module's own pair
  uint8_t CLR_COL = 0;
};

void SCMD(Console& con, ScreenState& s);
// Cursor to CRPSROW, CRPSCOL after checking them against the screen mode.
void CRPS(Console& con, ScreenState& s);
// Blank the whole screen in the attribute under the cursor; cursor stays.
void CLRS(Console& con);
// CLRS, then the cursor to the top-left corner. Always succeeds.
bool CLR1(Console& con, ScreenState& s);

}  // namespace korvalen
