// Where a character key's class and a field's edit bits lead. The form
// engine walks these tables (TAPE_NBR2SUBR from the key handlers,
// GENE_DO_NBR from GENE_DO_EDIT); they are kept here because they name the
// normal exit and the plan's own checks.
#include "flow/startup.h"
#include "forms/forms.h"
#include "forms/wiring.h"
#include "plan/plan.h"

namespace korvalen {

const RouteRow TAPE_NBR2SUBR[6] = {
    {'0', TAPE_CURFORW}, {'1', TAPE_EXIT},    {'2', TAPE_BACK},
    {'3', TAPE_TABF},    {'4', GENE_EX_RETF}, {'5', TAPE_DEL},
};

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

}  // namespace korvalen
