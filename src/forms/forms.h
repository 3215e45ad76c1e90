// The form engine's routines: key reader and cursor services, editing, field
// read-back, validation dispatch, generic validators and the error line.
#pragma once

#include <cstdint>
#include <optional>

#include "program/program.h"

namespace korvalen {

// Key reader and cursor services. TAPEKEYS takes the key the program was fed,
// which leaves none; with none fed, the flow runs a step that reads a key
// without stopping for one, and the program ends through the fatal exit.
void TAPEKEYS(Program& p, std::optional<uint16_t>& key);
void TAPE_CURPOS(Program& p);
void TAPE_SET_CURSPOS(Program& p, uint16_t pos);
void TAPE_GET_CURRPAGE(Program& p);

// Field tables and form state.
extern const FieldDescriptor TAPE_FJ[1];
extern const FieldDescriptor TAPE_FZ[1];
extern const FieldDescriptor TAPE_FA[1];
extern const FieldDescriptor TAPE_FB[2];
extern const FieldDescriptor TAPE_FC[2];
extern const FieldDescriptor TAPE_FD[2];
void install_fields(Program& p, const FieldDescriptor* table, uint16_t count);
inline const FieldDescriptor& current_field(const Program& p) { return p.GENE_EX_ADRTBL[p.TAPE_FLD]; }
void CLRDATA(Program& p);
void MOVTDATA(Program& p);
void cursor_to_field(Program& p, const FieldDescriptor& fd);

// Editing.
void TAPE_CURFORW(Program& p);
void TAPE_BACK(Program& p);
void TAPE_TABF(Program& p);
void TAPE_BAKT(Program& p);
void TAPE_DEL(Program& p);

// Validation.
void GENE_EX_RETF(Program& p);
void GENE_DO_EDIT(Program& p);

void GEN0_PR_REQU(Program& p);
void GEN0_PR_RJPD(Program& p);
void GEN0_PR_NUMB(Program& p);
void GEN0_PR_MINU(Program& p);
void GEN0_PR_OTOV(Program& p);

struct ChoiceRow {
  uint8_t CHAR;
  Entry OFFS;
};
extern const ChoiceRow TAPEOTOT[2];

// Two full rows of blanks: what clears the error line.
extern const char* const ERROR_LINE_BLANKS;
// Error line: blank, pause, cursor to its start.
void TAPE_BLINKERR(Program& p);
void STALL(Program& p);
// The usual pattern: blink, write the message, and leave the cursor at pos.
void show_error(Program& p, const uint8_t* message, uint16_t cursor_after);
inline void show_error(Program& p, const char* message, uint16_t cursor_after) {
  show_error(p, reinterpret_cast<const uint8_t*>(message), cursor_after);
}
uint16_t field_cursor(const FieldDescriptor& fd);

}  // namespace korvalen
