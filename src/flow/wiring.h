// The tables that wire keys to routines and screens to the point F7 leads
// back to. They name routines of the flow, of help, of the plan and of the
// forms, so they are the flow's. Two of them belong in the data area, where
// code below the flow finds them, and install_wiring puts them there at
// start: the edit-word table (GENE_DO_TBL, for GENE_DO_EDIT) and screen z's
// scan-code routes (OTOV_SCANTBL, among the choice parameters that screen z's
// builder fills). The return tables of screens z and a name no routine; they
// are the plan's, whose builders install them (plan/plan_data.h).
#pragma once

#include "flow/flow.h"
#include "flow/startup.h"
#include "forms/forms.h"
#include "help/help.h"
#include "plan/plan.h"
#include "program/program.h"

namespace korvalen {

// clang-format off
// Classes of character keys to their routines, on every input screen.
inline constexpr RouteRow TAPE_NBR2SUBR[6] = {
    {'0', TAPE_CURFORW}, {'1', TAPE_EXIT},    {'2', TAPE_BACK},
    {'3', TAPE_TABF},    {'4', GENE_EX_RETF}, {'5', TAPE_DEL},
};

// Classes of keys without a character, one table per screen.
inline constexpr RouteRow TAPEZ_SCAN[4] = {
    {'2', TAPE_DEL}, {'3', TAPE_HELP_SUB_Z}, {'0', TAPE_PREVSCRN}, {'7', TAPE1000}};
inline constexpr RouteRow TAPEA_SCAN[4] = {
    {'2', TAPE_DEL}, {'3', TAPE_F1}, {'0', TAPE_PREVSCRN}, {'7', TAPE1000}};
inline constexpr RouteRow TAPEB_SCAN[5] = {{'0', TAPE_PREVSCRN},
                                           {'1', TAPE_BAKT},
                                           {'2', TAPE_DEL},
                                           {'3', TAPE_F6},
                                           {'7', TAPE1000}};
inline constexpr RouteRow TAPEE_SCAN[3] = {{'0', TAPE_PREVSCRN}, {'3', TAPE_F6}, {'7', TAPE1000}};

// Edit words: for each of a field's five words, the routine of each bit.
inline constexpr BitRow GEN0_DO_TBL[6] = {
    {0x8000, GEN0_PR_REQU}, {0x4000, GEN0_PR_RJPD},   {0x1000, GEN0_PR_NUMB},
    {0x0800, GEN0_PR_MINU}, {0x0200, GEN0_PR_LNGSHT}, {0x0100, GEN0_PR_OTOV},
};
inline constexpr BitRow GEN3_DO_TBL[1] = {{0x8000, GEN3_PR_LGS}};
inline constexpr BitRow GEN4_DO_TBL[1] = {{0x4000, GEN4_PR_OTOF}};
inline constexpr EditWordRow GENE_DO_NBR[5] = {
    {0, GEN0_DO_TBL, 6}, {1, GEN3_DO_TBL, 0}, {2, GEN3_DO_TBL, 0}, {3, GEN3_DO_TBL, 1}, {4, GEN4_DO_TBL, 1},
};

// Screen letters to the point F7 leads back to, as the driver installs them:
// on each key of screen a, on the other-device path, when the computer picks.
inline constexpr ReturnRow TAPE_SCRN[6] = {
    {'z', Entry::TAPE1000}, {'a', Entry::TAPE5000}, {'b', Entry::TAPEE000},
    {'c', Entry::TAPEE000}, {'d', Entry::TAPEE000}, {'e', Entry::TAPEQ000},
};
inline constexpr ReturnRow TAPE_SCRN456[4] = {
    {'b', Entry::TAPE1000}, {'c', Entry::TAPEI000}, {'d', Entry::TAPEM000}, {'e', Entry::TAPEQ000}};
inline constexpr ReturnRow TAPE_SCRNE1[3] = {{'z', Entry::TAPE5000}, {'d', Entry::TAPE5000}, {'e', Entry::TAPEQ000}};
// clang-format on

}  // namespace korvalen
