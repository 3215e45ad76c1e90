#include "forms/forms.h"

namespace korvalen {

void TAPE_CURFORW(Program& p) {
  if (p.TAPE_CHAR + 1 < current_field(p).FDLN) {
    ++p.TAPE_CHAR;
    ++p.TAPE_CURR_CURSPOS;
  }
  TAPE_SET_CURSPOS(p, p.TAPE_CURR_CURSPOS);
}

void TAPE_BACK(Program& p) {
  if (p.TAPE_CHAR == 0) return;
  --p.TAPE_CHAR;
  --p.TAPE_CURR_CURSPOS;
  TAPE_SET_CURSPOS(p, p.TAPE_CURR_CURSPOS);
}

void TAPE_TABF(Program& p) {
  p.TAPE_CHAR = 0;
  p.TAPE_FLD = p.TAPE_FLD >= p.TAPE_NBRFLDS ? 0 : p.TAPE_FLD + 1;
  cursor_to_field(p, current_field(p));
}

void TAPE_BAKT(Program& p) {
  p.TAPE_CHAR = 0;
  p.TAPE_FLD = p.TAPE_FLD == 0 ? p.GENE_EX_NBRFLDS - 1 : p.TAPE_FLD - 1;
  cursor_to_field(p, current_field(p));
}

void TAPE_DEL(Program& p) {
  p.SAVE_CURR_CURSPOS = p.TAPE_CURR_CURSPOS;
  MOVTDATA(p);
  const FieldDescriptor& fd = current_field(p);
  const uint8_t* data = p.plan_at(fd.FDOFF);
  for (uint16_t i = p.TAPE_CHAR + 1; i < fd.FDLN; ++i) p.con.write_char(data[i]);
  p.con.write_char(0);
  TAPE_SET_CURSPOS(p, p.SAVE_CURR_CURSPOS);
  MOVTDATA(p);
}

}  // namespace korvalen
