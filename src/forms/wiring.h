// The tables that wire keys to routines and screens to the point F7 leads
// back to. They name routines of the flow, of help and of the plan, so flow/
// defines them, beside those routines (routes.cpp, handlers.cpp,
// navigation.cpp). They are declared down here because code below the flow
// names them too: GENE_DO_EDIT walks the edit-word table, and the builders of
// screens z and a install their return and scan-code route tables.
#pragma once

#include <cstdint>

#include "program/program.h"

namespace korvalen {

// Classes of character keys to their routines, on every input screen.
extern const RouteRow TAPE_NBR2SUBR[6];
// Classes of keys without a character, one table per screen.
extern const RouteRow TAPEZ_SCAN[4];
extern const RouteRow TAPEA_SCAN[4];
extern const RouteRow TAPEB_SCAN[5];
extern const RouteRow TAPEE_SCAN[3];

// Edit words: for each of a field's five words, the routine of each bit.
struct BitRow {
  uint16_t BIT;
  Routine ADR;
};
struct EditWordRow {
  uint16_t NBR;
  const BitRow* ADR;
  uint16_t ENTS;
};
extern const EditWordRow GENE_DO_NBR[5];

// Screen letters to the point F7 leads back to.
extern const ReturnRow TAPE_SCRNZ[2];
extern const ReturnRow TAPE_SCRN123[6];
extern const ReturnRow TAPE_SCRN[6];
extern const ReturnRow TAPE_SCRN456[4];
extern const ReturnRow TAPE_SCRNE1[3];

}  // namespace korvalen
