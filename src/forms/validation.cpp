#include "forms/forms.h"
#include "util/exits.h"

namespace korvalen {

void GENE_DO_EDIT(Program& p) {
  p.TAPE_NXT_JMP = Entry::None;
  const EditWordRow* word = nullptr;
  for (uint16_t i = 0; i < p.GENE_DO_TBL_EN; ++i)
    if (p.GENE_DO_TBL[i].NBR == p.GENE_DO_EDITWORD_NBR) {
      word = &p.GENE_DO_TBL[i];
      break;
    }
  if (word == nullptr)
    TAPEZFFE(p.con, "\n\rtape:  edit word **nbr** not found in table or no entries in tbl$");
  if (word->ENTS == 0)
    TAPEZFFE(p.con, "\n\rtape:  edit subroutine table indicated by edit word nbr has no entries$");
  const BitRow* bit = nullptr;
  for (uint16_t i = 0; i < word->ENTS; ++i)
    if (word->ADR[i].BIT == p.GENE_DO_DX) {
      bit = &word->ADR[i];
      break;
    }
  if (bit == nullptr) TAPEZFFE(p.con, "\n\rtape:  edit word **bit** not found in table$");
  bit->ADR(p);
  if (p.TAPE_NXT_JMP != Entry::None) return;
  if (p.TAPE_ERROR_FOUND == 'y') {
    p.TAPE_CHAR = 0;
    p.TAPE_NXT_JMP = p.TAPE_ERROR_ADR;
  }
}

void GENE_EX_RETF(Program& p) {
  p.TAPE_FLD = 0;
  p.NBR_SCRNFLDS = p.GENE_EX_NBRFLDS;
  while (p.NBR_SCRNFLDS != 0) {
    p.SAVE_CURR_CURSPOS = p.TAPE_CURR_CURSPOS;
    MOVTDATA(p);
    for (p.NBR_EDITWORDS = 5; p.NBR_EDITWORDS != 0; --p.NBR_EDITWORDS) {
      const uint16_t w = static_cast<uint16_t>(5 - p.NBR_EDITWORDS);
      const uint16_t word = current_field(p).EDIT[w];
      for (uint16_t bit = 0x8000; bit != 0; bit >>= 1) {
        if ((word & bit) == 0) continue;
        p.GENE_DO_EDITWORD_NBR = w;
        p.GENE_DO_DX = bit;
        GENE_DO_EDIT(p);
        if (p.TAPE_NXT_JMP != Entry::None) return;
      }
    }
    ++p.TAPE_FLD;
    --p.NBR_SCRNFLDS;
  }
  p.TAPE_NXT_JMP = Entry::None;
}

}  // namespace korvalen
