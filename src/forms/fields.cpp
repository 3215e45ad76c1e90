#include "forms/forms.h"
#include "util/bytes.h"
#include "util/exits.h"

namespace korvalen {

#define FD(member) KORVALEN_FDOFF(member)

// {FDLN, FDOFF, FDROW, FDCOL, PAD, {EDIT0, EDIT1, EDIT2, EDIT3, EDIT4}}
const FieldDescriptor TAPE_FJ[1] = {
    {1, FD(TAPESADA_OTOF_D), 11, 65, ' ', {0xC000, 0, 0, 0, 0x4000}},
};
const FieldDescriptor TAPE_FZ[1] = {
    {1, FD(TAPESZDA_OTOT_D), 11, 53, ' ', {0xC100, 0, 0, 0, 0}},
};
const FieldDescriptor TAPE_FA[1] = {
    {1, FD(TAPESADA_OTOF_D), 16, 39, ' ', {0xC000, 0, 0, 0, 0x4000}},
};
const FieldDescriptor TAPE_FB[2] = {
    {2, FD(TAPESBDA_HRS_D), 12, 31, '0', {0xD000, 0, 0, 0, 0}},
    {2, FD(TAPESBDA_MINS_D), 12, 44, '0', {0xC800, 0, 0, 0, 0}},
};
const FieldDescriptor TAPE_FC[2] = {
    {2, FD(TAPESCDA_HRS_D), 12, 31, '0', {0xD000, 0, 0, 0, 0}},
    {2, FD(TAPESCDA_MINS_D), 12, 44, '0', {0xC800, 0, 0, 0x8000, 0}},
};
const FieldDescriptor TAPE_FD[2] = {
    {2, FD(TAPESDDA_HRS_D), 6, 19, '0', {0xD000, 0, 0, 0, 0}},
    {2, FD(TAPESDDA_MINS_D), 6, 32, '0', {0xCA00, 0, 0, 0, 0}},
};

#undef FD

void install_fields(Program& p, const FieldDescriptor* table, uint16_t count) {
  p.GENE_EX_ADRTBL = table;
  p.GENE_EX_NBRFLDS = count;
}

uint16_t field_cursor(const FieldDescriptor& fd) {
  return static_cast<uint16_t>((fd.FDROW - 1) << 8 | (fd.FDCOL - 1));
}

void cursor_to_field(Program& p, const FieldDescriptor& fd) { p.crps(fd.FDROW, fd.FDCOL); }

void CLRDATA(Program& p) {
  for (uint16_t f = 0; f < p.GENE_EX_NBRFLDS; ++f) {
    const FieldDescriptor& fd = p.GENE_EX_ADRTBL[f];
    FILK(p.con, p.plan_at(fd.FDOFF), fd.FDLN, 0);
  }
}

void MOVTDATA(Program& p) {
  const FieldDescriptor& fd = current_field(p);
  if (fd.FDLN == 0) TAPEZFFE(p.con, "\n\rtape:  scrn fd tbl has 0 lnth for fld$");
  uint8_t* data = p.plan_at(fd.FDOFF);
  for (uint16_t i = 0; i < fd.FDLN; ++i) {
    p.crps(fd.FDROW, static_cast<uint8_t>(fd.FDCOL + i));
    TAPE_GET_CURRPAGE(p);
    data[i] = p.con.char_at_cursor();
  }
  TAPE_SET_CURSPOS(p, p.SAVE_CURR_CURSPOS);
}

}  // namespace korvalen
