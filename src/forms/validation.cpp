#include "forms/forms.h"
#include "plan/plan.h"
#include "util/exits.h"

namespace korvalen {

namespace {
const BitRow GEN0_DO_TBL[6] = {
    {0x8000, GEN0_PR_REQU}, {0x4000, GEN0_PR_RJPD},   {0x1000, GEN0_PR_NUMB},
    {0x0800, GEN0_PR_MINU}, {0x0200, GEN0_PR_LNGSHT}, {0x0100, GEN0_PR_OTOV},
};
const BitRow GEN3_DO_TBL[1] = {{0x8000, GEN3_PR_LGS}};
const BitRow GEN4_DO_TBL[1] = {{0x4000, GEN4_PR_OTOF}};
}  // namespace

const EditWordRow GENE_DO_NBR[5] = {
    {0, GEN0_DO_TBL, 6}, {1, GEN3_DO_TBL, 0}, {2, GEN3_DO_TBL, 0}, {3, GEN3_DO_TBL, 1}, {4, GEN4_DO_TBL, 1},
};

void GENE_DO_EDIT(Program& p) {
  p.TAPE_NXT_JMP = Entry::None;
  const EditWordRow* word = nullptr;
  for (const auto& row : GENE_DO_NBR)
    if (row.NBR == p.GENE_DO_EDITWORD_NBR) {
      word = &row;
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
