#include "forms/class_tables.h"
#include "forms/forms.h"
#include "util/exits.h"

namespace korvalen {

void TAPE_GET_CURRPAGE(Program& p) {
  (void)p.con.video_mode();
  (void)p.con.active_page();
}

void TAPE_CURPOS(Program& p) {
  TAPE_GET_CURRPAGE(p);
  p.TAPE_CURR_CURSPOS = p.con.cursor();
}

void TAPE_SET_CURSPOS(Program& p, uint16_t pos) {
  TAPE_GET_CURRPAGE(p);
  p.con.set_cursor(pos);
}

void TAPEKEYS(Program& p, std::optional<uint16_t>& key) {
  if (!key) TAPEZFFE(p.con, "\r\ntape:  key read at a step that is not a key step (tapekeys)$");
  p.TAPE_NXT_JMP = Entry::None;
  TAPE_CURPOS(p);
  p.TAPE_SAVE_KEYS = *key;
  key.reset();
  if (!storable(p.TAPE_SAVE_KEYS) || p.GENE_EX_ADRTBL == nullptr) return;
  // The bounds hold between keys; checking them keeps a stray key from ever
  // writing outside the field.
  if (p.TAPE_FLD >= p.GENE_EX_NBRFLDS) return;
  const FieldDescriptor& fd = current_field(p);
  if (p.TAPE_CHAR >= fd.FDLN) return;
  p.plan_at(fd.FDOFF)[p.TAPE_CHAR] = p.TAPE_SAVE_KEYS & 0xFF;
}

}  // namespace korvalen
