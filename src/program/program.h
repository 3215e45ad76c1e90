// The one data area of a run, and the program that works on it. Every routine
// takes the program and talks through the named variables below; a door (or a
// test) makes a fresh Program over a console, feeds it keys and reads its
// screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "util/slot_text.h"
#include "video/video_services.h"

namespace korvalen {

struct Program;
struct ChoiceRow;
using Routine = void (*)(Program&);

// Places in the screen sequence at which the flow can continue; 0 is none.
enum class Entry : uint16_t {
  None = 0,
  TAPE1000,   // start, start over: build screen j
  TAPE2000,   // screen j, next key
  TAPE5000,   // screen z, build
  TAPE7000,   // screen z, next key
  TAPE9000,   // computer picks
  TAPEE000,   // screen a, build
  TAPEF000,   // screen a, next key
  TAPEG000,   // screen a, handle key
  TAPEI000,   // screen b, build
  TAPEJ000,   // screen b, next key
  TAPEM000,   // screen c, build
  TAPEN000,   // screen c, next key
  TAPEQ000,   // screen d, build
  TAPER000,   // screen d, next key
  TAPEV000,   // results, next key
  SOZZ_PAGE,  // help on screen z: draw the page
  SOZZ_KEY,   // help on screen z: next key
  SOFF_PAGE,  // help on screen a: draw the page
  SOFF_KEY,   // help on screen a: next key
};

// Rows binding a key class to a routine.
struct RouteRow {
  uint8_t NBR;
  Routine MOVCUR;
};

// Rows binding a screen letter to the place F7 leads.
struct ReturnRow {
  uint8_t NBR;
  Entry RBLD;
};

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

struct FieldDescriptor {
  uint16_t FDLN;   // characters in the field
  uint16_t FDOFF;  // where they are kept in the plan
  uint8_t FDROW;   // first cell, from 1
  uint8_t FDCOL;
  uint8_t PAD;
  uint16_t EDIT[5];  // EDIT0 .. EDIT4
};

// The plan's text fields, as the fields and the combination table fill them.
struct Plan {
  uint8_t TAPESADA_OTOF_D[1];
  uint8_t TAPESZDA_OTOT_D[1];
  uint8_t TAPESBDA_HRS_D[2];
  uint8_t TAPESBDA_MINS_D[2];
  uint8_t TAPESCDA_HRS_D[2];
  uint8_t TAPESCDA_MINS_D[2];
  uint8_t TAPESDDA_HRS_D[2];
  uint8_t TAPESDDA_MINS_D[2];
};

// A field's characters: FDOFF is the offset of one of the plan's fields.
#define KORVALEN_FDOFF(member) static_cast<uint16_t>(offsetof(::korvalen::Plan, member))

// Texts that carry slots, each kept whole with its slots as spans.
struct Texts {
  SlotText err4_unknown;  // memory release refused with an unlisted code
  Span ERR4_MEMUNK_AX;

  SlotText results;  // screen e
  Span SEFA_LONGER_CON, SEFA_LONGER_HRS, SEFA_LONGER_MINS;
  Span SEFA_SHORTER_CON, SEFA_SHORTER_HRS, SEFA_SHORTER_MINS;
  Span SEFA_PROGOLD_HRS, SEFA_PROGOLD_MINS;

  SlotText maxima;  // screens d and e
  Span SDFB_LONGER_CON, SDFB_LONGOLD_HRS, SDFB_LONGOLD_MINS;
  Span SDFB_SHORTER_CON, SDFB_SHORTOLD_HRS, SDFB_SHORTOLD_MINS;

  SlotText shorter_max;  // screen c
  Span SCFA_SHORTER_CON, SCFA_SHORTOLD_HRS, SCFA_SHORTOLD_MINS;

  SlotText too_long;  // programme longer than the longer maximum
  Span MIDPHH, MIDPMM, MIDLHH, MIDLMM;

  SlotText not_longer;  // longer maximum not above the shorter one
  Span SHORTHRS, SHORTMINS;

  Texts();
};

struct Program {
  explicit Program(Console& console) : con(console) {}

  // The text at a span of one of the texts.
  uint8_t* slot(SlotText& t, Span s) { return t.at(s); }
  // Cursor to a row and column counted from 1, checked.
  void crps(uint8_t row, uint8_t col) {
    scr.CRPSROW = row;
    scr.CRPSCOL = col;
    CRPS(con, scr);
  }
  uint8_t* plan_at(uint16_t off) { return reinterpret_cast<uint8_t*>(&plan) + off; }

  Console& con;
  ScreenState scr;

  // Start-up.
  uint16_t TAPESTACK = 0;
  uint16_t TAPEPSP = 0;

  // Screen flow. The flow stops at a step that takes a key until it is fed one.
  Entry waiting_at = Entry::None;
  Entry TAPE_NXT_JMP = Entry::None;
  uint16_t TAPE_SAVE_KEYS = 0;
  uint8_t TAPE_SAVE_SUBR = 0;
  uint8_t TAPE_WHICH_SCRN = 0;
  uint8_t J3 = 0;
  uint8_t F6 = 0;
  uint8_t TAPE_SCRNA_KEYS = 0;
  const ReturnRow* PREV_TBL = nullptr;
  uint16_t PREV_TBL_EN = 0;
  const char* SCRN_OFFS = nullptr;    // results key line
  const uint8_t* TBL_OFFS = nullptr;  // results scan-code class table
  Entry JMP_OFFS = Entry::None;       // results, ignored key
  uint8_t TAPE_ERRROW = 0;

  // Keys and form state.
  uint16_t TAPE_CURR_CURSPOS = 0;
  uint16_t SAVE_CURR_CURSPOS = 0;
  const FieldDescriptor* GENE_EX_ADRTBL = nullptr;
  uint16_t GENE_EX_NBRFLDS = 0;
  uint16_t TAPE_FLD = 0;
  uint16_t TAPE_CHAR = 0;
  uint16_t TAPE_NBRFLDS = 0;
  Entry TAPE_ERROR_ADR = Entry::None;
  uint8_t TAPE_ERROR_FOUND = 0;
  uint16_t NBR_SCRNFLDS = 0;
  uint16_t NBR_EDITWORDS = 0;
  uint16_t GENE_DO_EDITWORD_NBR = 0;
  uint16_t GENE_DO_DX = 0;
  // The edit-word table GENE_DO_EDIT searches. It names the plan's checks, so
  // the flow hands it down at start (install_wiring).
  const EditWordRow* GENE_DO_TBL = nullptr;
  uint16_t GENE_DO_TBL_EN = 0;
  uint8_t CMPRGOOD = 0;

  // Choice parameters of screen z.
  const ChoiceRow* OTOV_TBLADR = nullptr;
  const char* OTOV_MSGOFF = nullptr;
  uint8_t OTOV_ROW = 0;
  Entry OTOV_ERROFF = Entry::None;
  const uint8_t* OTOV_SCANOFF = nullptr;
  // Screen z's routes for keys without a character name routines of the flow
  // and of help, so the flow hands them down at start (install_wiring).
  uint16_t OTOV_SCANEN = 0;
  const RouteRow* OTOV_SCANTBL = nullptr;

  // Error line.
  int32_t BEL2_NBR_TICKS = 0;
  uint8_t WK99_99[99] = {};
  uint8_t SAVE_OTHER_WK99_TOP[22] = {};

  // Conversions.
  int16_t XN2XBASE = 0;
  uint8_t XN2XWK20[20] = {};

  // The plan.
  Plan plan = {};
  uint16_t TAPESBDA_HRS_H = 0, TAPESBDA_MINS_H = 0;
  uint16_t TAPESCDA_HRS_H = 0, TAPESCDA_MINS_H = 0;
  uint16_t TAPESDDA_HRS_H = 0, TAPESDDA_MINS_H = 0;
  uint16_t SHORTER = 0, LONGER = 0, PROGRAM = 0;
  uint16_t SHORTER_MINS_REC = 0, LONGER_MINS_REC = 0;
  Texts texts;

  // Help.
  uint16_t SOZZ_INDEX = 0;
  uint16_t SOFF_INDEX = 0;
};

}  // namespace korvalen
