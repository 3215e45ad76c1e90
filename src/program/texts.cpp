// The data area's texts with slots: each laid out whole, as the screen or the
// message shows it, with its slots where the figures go.
#include "program/program.h"

namespace korvalen {

Texts::Texts() {
  err4_unknown.lit("\n\rtape:  unknown bad return code after int 21h/4ah.  ax = ")
      .slot(ERR4_MEMUNK_AX, 4)
      .lit("h")
      .end();

  results.lit("\r\n\n\n\n")
      .blanks(23)
      .slot(SEFA_LONGER_CON, 12, ' ')
      .lit(" speed recording time = ")
      .slot(SEFA_LONGER_HRS, 2)
      .lit(":")
      .slot(SEFA_LONGER_MINS, 2)
      .lit("\r\n\n")
      .blanks(23)
      .slot(SEFA_SHORTER_CON, 12, ' ')
      .lit(" speed recording time = ")
      .slot(SEFA_SHORTER_HRS, 2)
      .lit(":")
      .slot(SEFA_SHORTER_MINS, 2)
      .lit("\r\n\n\n\n\n")
      .repeat('=', 80)
      .lit("\r\n")
      .blanks(28)
      .lit("program total recording time = ")
      .slot(SEFA_PROGOLD_HRS, 2)
      .lit(":")
      .slot(SEFA_PROGOLD_MINS, 2)
      .end();

  maxima.blanks(15)
      .slot(SDFB_LONGER_CON, 12, ' ')
      .lit(" speed maximum recording time = ")
      .slot(SDFB_LONGOLD_HRS, 2)
      .lit(":")
      .slot(SDFB_LONGOLD_MINS, 2)
      .lit("\r\n\n")
      .blanks(15)
      .slot(SDFB_SHORTER_CON, 12, ' ')
      .lit(" speed maximum recording time = ")
      .slot(SDFB_SHORTOLD_HRS, 2)
      .lit(":")
      .slot(SDFB_SHORTOLD_MINS, 2)
      .end();

  shorter_max.lit("\r\n\n\n\n")
      .repeat('=', 80)
      .lit("\r\n\n\n\n\n")
      .blanks(15)
      .slot(SCFA_SHORTER_CON, 12, ' ')
      .lit(" speed maximum recording time = ")
      .slot(SCFA_SHORTOLD_HRS, 2)
      .lit(":")
      .slot(SCFA_SHORTOLD_MINS, 2)
      .end();

  too_long.lit("tape:  you can't record a program ")
      .slot(MIDPHH, 2)
      .lit(":")
      .slot(MIDPMM, 2)
      .lit(" long \r\nif your longer speed only records for ")
      .slot(MIDLHH, 2)
      .lit(":")
      .slot(MIDLMM, 2)
      .end();

  not_longer.lit("tape:  longer max recording time must be > than shorter max recording time\n\r")
      .lit("shorter max recording time = ")
      .slot(SHORTHRS, 2)
      .lit(":")
      .slot(SHORTMINS, 2)
      .end();
}

}  // namespace korvalen
