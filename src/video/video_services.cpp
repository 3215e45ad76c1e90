#include "video/video_services.h"

#include "util/exits.h"

namespace korvalen {

void SCMD(Console& con, ScreenState& s) {
  const uint8_t kind = con.equipment() & 0x30;
  for (const auto& rec : SCMDTBRC) {
    if (rec.SCMDTBRC_MO == kind) {
      s.SCMDROWS = rec.SCMDTBRC_RO;
      s.SCMDCOLS = rec.SCMDTBRC_CO;
      return;
    }
  }
  TAPEZFFE(con, "tape:  scrn mode not found in table scmdtbrc$");
}

void CRPS(Console& con, ScreenState& s) {
  SCMD(con, s);
  (void)con.active_page();
  // A 0 underflows to 255 and is refused like any other position off the screen.
  const auto row = static_cast<uint8_t>(s.CRPSROW - 1);
  if (row > s.SCMDROWS) TAPEZFFE(con, "tape:  row position exceeds max nbr of rows for current screen mode$");
  const auto col = static_cast<uint8_t>(s.CRPSCOL - 1);
  if (col > s.SCMDCOLS) TAPEZFFE(con, "tape:  col position exceeds max nbr of cols for current screen mode$");
  con.set_cursor(static_cast<uint16_t>(row << 8 | col));
}

void CLRS(Console& con) {
  (void)con.active_page();
  con.blank_screen(con.attr_at_cursor());
}

bool CLR1(Console& con, ScreenState& s) {
  CLRS(con);
  s.CLR_ROW = 1;
  s.CLR_COL = 1;
  con.set_cursor(static_cast<uint16_t>((s.CLR_ROW - 1) << 8 | (s.CLR_COL - 1)));
  return true;
}

}  // namespace korvalen
