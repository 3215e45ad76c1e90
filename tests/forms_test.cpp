// Editing inside fields, validation of a screen, and the error line.
#include <cstring>

#include "flow/flow.h"
#include "forms/forms.h"
#include "plan/plan_data.h"
#include "test_support.h"

namespace korvalen::testing {
namespace {

std::string cells(const Session& r, int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const uint8_t c = r.cell(row, col + i);
    s += c == 0 ? '_' : static_cast<char>(c);
  }
  return s;
}
std::string data(const uint8_t* d, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += d[i] == 0 ? '_' : static_cast<char>(d[i]);
  return s;
}

struct EditCase {
  std::initializer_list<uint16_t> keys;  // typed on screen b's hours field
  const char* field;                     // cells 31-32 of row 12, '_' for NUL
  int cursor_col;
};

TEST(Editing, OvertypeBackspaceDeleteOnATwoCharacterField) {
  const uint16_t one = 0x0231, two = 0x0332, three = 0x0433, five = 0x0635;
  // clang-format off
  const EditCase cases[] = {
      {{one, two, three}, "13", 32},               // the last cell keeps being typed over
      {{one, two}, "12", 32},
      {{one, two, k::Backspace}, "12", 31},        // Backspace erases nothing
      {{one, two, k::Backspace, five}, "52", 32},
      {{k::Backspace}, "__", 31},                  // nothing before the first cell
      {{one, two, k::Backspace, k::Del}, "2_", 31},
      {{one, two, k::Backspace, k::Del, k::Del}, "__", 31},
      {{one, two, k::Del}, "1_", 32},
      {{one, k::Tab, two, k::Tab}, "1_", 31},      // Tab wraps from the last field to the first
      {{k::ShiftTab, one}, "__", 45},              // back-tab from the first field to the last
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << &c - cases);
    Session r;
    r.type("123").keys(c.keys).go();
    EXPECT_EQ(cells(r, 12, 31, 2), c.field);
    EXPECT_EQ(data(r.p->plan.TAPESBDA_HRS_D, 2), c.field);
    EXPECT_EQ(r.cursor(), std::make_pair(12, c.cursor_col));
  }
}

TEST(Editing, DelOnAOneCharacterChoiceField) {
  Session r;
  r.type("13").keys({k::Del}).go();  // the refused 3 is deleted
  EXPECT_EQ(r.cell(11, 53), 0);
  EXPECT_EQ(r.cursor(), std::make_pair(11, 53));
  EXPECT_EQ(r.p->plan.TAPESZDA_OTOT_D[0], 0);
}

TEST(Editing, RefusedLetterIsStoredAndEchoedThenReportedOnEnter) {
  Session r;
  // clang-format off
  r.type("123" "x").go();
  // clang-format on
  EXPECT_EQ(r.cell(12, 31), 'x');
  EXPECT_EQ(r.p->plan.TAPESBDA_HRS_D[0], 'x');
  EXPECT_EQ(r.cursor(), std::make_pair(12, 31));
  Session enter;
  // clang-format off
  enter.type("123" "x\r").go();
  // clang-format on
  EXPECT_EQ(trimmed(enter.row(13)), "tape:  field must be numeric");
}

TEST(Editing, KeysBeforeAnyFieldTableAreNotStored) {
  Session r;
  r.type("xy").go();
  // '_' for NUL: nothing was stored.
  EXPECT_EQ(data(r.p->plan.TAPESADA_OTOF_D, sizeof r.p->plan.TAPESADA_OTOF_D), "_");
  EXPECT_EQ(r.p->GENE_EX_ADRTBL, nullptr);
}

struct FieldErrorCase {
  const char* keys;
  int row;
  const char* message;
  const char* message2;
  std::pair<int, int> cursor;
  int fld;
};

TEST(Validation, FieldErrors) {
  // clang-format off
  const FieldErrorCase cases[] = {
      {"123\r", 13, "tape:  field is required", "", {12, 31}, 0},
      {"1233\r", 13, "tape:  field is required", "", {12, 44}, 1},
      {"1233\t75\r", 13, "tape:  field must be 0-59", "", {12, 44}, 1},
      {"1233\t60\r", 13, "tape:  field must be 0-59", "", {12, 44}, 1},
      {"1233\tx\r", 13, "tape:  field must be numeric", "", {12, 44}, 1},
      {"1233:\r", 13, "tape:  field must be numeric", "", {12, 31}, 0},
      {"123" "02\t00\r" "02\t00\r", 13,
       "tape:  longer max recording time must be > than shorter max recording time",
       "shorter max recording time =  2:00", {12, 44}, 1},
      {"129" "06\t10\r", 7, "tape:  you can't record a program  6:10 long",
       "if your longer speed only records for  6:09", {6, 32}, 1},
      {"129" "10\t15\r", 7, "tape:  you can't record a program 10:15 long",
       "if your longer speed only records for  6:09", {6, 32}, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    Session r;
    r.type(c.keys).go();
    EXPECT_EQ(trimmed(r.row(c.row)), c.message) << c.keys;
    EXPECT_EQ(trimmed(r.row(c.row + 1)), c.message2) << c.keys;
    EXPECT_EQ(r.cursor(), c.cursor) << c.keys;
    EXPECT_EQ(r.p->TAPE_FLD, c.fld) << c.keys;
    EXPECT_EQ(r.p->TAPE_CHAR, 0) << c.keys;
  }
}

TEST(Validation, JustificationChangesOnlyTheDataCopy) {
  Session r;
  r.type("1235\t5\r").go();  // hours 5_, minutes 5_: both justified, screen c follows
  EXPECT_EQ(r.p->TAPE_WHICH_SCRN, 'c');
  EXPECT_EQ(data(r.p->plan.TAPESBDA_HRS_D, 2), "05");
  EXPECT_EQ(data(r.p->plan.TAPESBDA_MINS_D, 2), "05");
  EXPECT_EQ(r.at(22, 60, 5), " 5:05");

  Session fails;
  fails.type("1235\t75\r").go();  // the hours pass and are justified; the screen still shows 5
  EXPECT_EQ(data(fails.p->plan.TAPESBDA_HRS_D, 2), "05");
  EXPECT_EQ(cells(fails, 12, 31, 2), "5_");
}

TEST(Validation, ValidatorsRunInBitOrderAndStopAtAChoice) {
  Session r;
  r.type("11").go();  // "1" on screen z: required, justify, then the choice
  EXPECT_EQ(r.p->TAPE_WHICH_SCRN, 'd');
  EXPECT_EQ(r.p->plan.TAPESZDA_OTOT_D[0], '1');
}

// Table faults end the program with the dispatch's messages.
TEST(Validation, FaultyEditWordsAreFatal) {
  struct Case {
    uint16_t edit[5];
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {{0, 0x8000, 0, 0, 0}, "tape:  edit subroutine table indicated by edit word nbr has no entries"},
      {{0, 0, 0x0001, 0, 0}, "tape:  edit subroutine table indicated by edit word nbr has no entries"},
      {{0x0001, 0, 0, 0, 0}, "tape:  edit word **bit** not found in table"},
      {{0, 0, 0, 0x4000, 0}, "tape:  edit word **bit** not found in table"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << &c - cases);
    VirtualConsole con;
    Program p(con);
    static FieldDescriptor fd[1];
    fd[0] = FieldDescriptor{1, KORVALEN_FDOFF(TAPESZDA_OTOT_D), 11, 53, ' ', {}};
    std::memcpy(fd[0].EDIT, c.edit, sizeof c.edit);
    install_wiring(p);
    install_fields(p, fd, 1);
    EXPECT_THROW(GENE_EX_RETF(p), Terminated);
    EXPECT_EQ(con.ended()->message, c.message);
  }
  VirtualConsole con;
  Program p(con);
  install_wiring(p);
  p.GENE_DO_EDITWORD_NBR = 5;
  EXPECT_THROW(GENE_DO_EDIT(p), Terminated);
  EXPECT_EQ(con.ended()->message, "tape:  edit word **nbr** not found in table or no entries in tbl");
}

TEST(Validation, ZeroLengthFieldIsFatal) {
  VirtualConsole con;
  Program p(con);
  static const FieldDescriptor fd[1] = {
      {0, KORVALEN_FDOFF(TAPESZDA_OTOT_D), 11, 53, ' ', {0x1000, 0, 0, 0, 0}}};
  install_fields(p, fd, 1);
  EXPECT_THROW(MOVTDATA(p), Terminated);
  EXPECT_EQ(con.ended()->message, "tape:  scrn fd tbl has 0 lnth for fld");
  VirtualConsole con2;
  Program p2(con2);
  install_fields(p2, fd, 1);
  EXPECT_THROW(GEN0_PR_NUMB(p2), Terminated);
  EXPECT_EQ(con2.ended()->message, "tape:  lnth of number cannot be 0 (gen0_pr_numb)");
}

TEST(ReadBack, MovtdataReadsTheCellsNulIncludedAndRestoresTheCursor) {
  VirtualConsole con;
  Program p(con);
  install_fields(p, TAPE_FB, 2);
  p.plan.TAPESBDA_HRS_D[0] = 'q';
  con.set_cursor(11 << 8 | 30);
  con.write_char('7');  // row 12, column 31; column 32 keeps its NUL
  p.SAVE_CURR_CURSPOS = 0x0203;
  MOVTDATA(p);
  EXPECT_EQ(data(p.plan.TAPESBDA_HRS_D, 2), "7_");
  EXPECT_EQ(con.cursor(), 0x0203);
}

TEST(PreviousScreen, TableFaultsAreFatal) {
  VirtualConsole con;
  Program p(con);
  p.PREV_TBL = TAPE_SCRNZ;
  p.PREV_TBL_EN = 0;
  EXPECT_THROW(TAPE_PREVSCRN(p), Terminated);
  EXPECT_EQ(
      con.ended()->message, "tape:  table tape_scrn or table tape_scrn123has no entries (tape_prevscrn)");
  VirtualConsole con2;
  Program p2(con2);
  p2.PREV_TBL = TAPE_SCRNZ;
  p2.PREV_TBL_EN = 2;
  p2.TAPE_WHICH_SCRN = 'e';
  EXPECT_THROW(TAPE_PREVSCRN(p2), Terminated);
  EXPECT_EQ(con2.ended()->message, "tape:  scrn nbr not found in tbl tape_scrn");
}

TEST(ErrorLine, PauseIsAHeldFrameOverAfterTwoTicksAcrossMidnight) {
  struct Case {
    std::initializer_list<uint32_t> ticks;
    uint32_t reads;
  };
  // clang-format off
  const Case cases[] = {
      {{100, 100, 101, 102}, 4},
      {{100, 101, 101, 101, 102}, 5},
      {{1573039, 1}, 2},                // elapsed 2 across midnight: no day-long wait
      {{1573039, 0, 1}, 3},             // elapsed 1, then 2
      {{100, 99}, 2},                   // the clock set back: over at once
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << &c - cases);
    VirtualConsole con;
    Program p(con);
    for (int i = 0; i < 99; ++i) p.WK99_99[i] = static_cast<uint8_t>(i * 7);
    con.push_ticks(c.ticks);
    p.crps(7, 1);
    con.write_string("tape:  an old message$");
    p.TAPE_ERRROW = 7;
    TAPE_BLINKERR(p);
    con.write_string("tape:  the new one$");
    // The program does not wait: the start count is read, the rest is the
    // door's, which shows the line blank until the pause is over.
    EXPECT_EQ(con.tick_reads(), 1u);
    ASSERT_TRUE(con.holding());
    EXPECT_EQ(con.held().start, *c.ticks.begin());
    EXPECT_EQ(con.held().ticks, 1);
    EXPECT_EQ(trimmed(con.held().frame.row_text(6)), "");
    // The cursor as the two rows of blanks left it.
    EXPECT_EQ(con.held().frame.row(), 8);
    EXPECT_EQ(con.held().frame.col(), 0);
    EXPECT_EQ(con.run(), std::nullopt);  // the door shows it to its end; no key is scripted
    EXPECT_FALSE(con.holding());
    EXPECT_EQ(con.tick_reads(), c.reads);
    EXPECT_EQ(trimmed(con.screen().row_text(6)), "tape:  the new one");
    for (int i = 0; i < 99; ++i) ASSERT_EQ(p.WK99_99[i], static_cast<uint8_t>(i * 7)) << i;
  }
}

TEST(ErrorLine, HeldFrameSaysHowLongTheDoorWaits) {
  // A tick is 86400000 / 1573040 ms, about 54.9; tick k begins at the first
  // millisecond m with m * 1573040 / 86400000 >= k.
  struct Case {
    uint32_t start;
    int32_t ticks;
    long long now_ms;
    long long left;
  };
  // clang-format off
  const Case cases[] = {
      {100, 1, 5493, 110},             // tick 100 began at 5493: tick 102 at 5603
      {100, 1, 5602, 1},
      {100, 1, 5603, 0},               // over
      {1573039, 1, 86399990, 65},      // across midnight: tick 1 of the next day at 55
      {1573039, 1, 40, 15},            // past midnight already
      {1573039, 1, 55, 0},
      {100, 1, 5000, 0},               // the clock set back: over at once
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << &c - cases);
    HeldFrame h;
    h.start = c.start;
    h.ticks = c.ticks;
    EXPECT_EQ(h.ms_left(c.now_ms), c.left);
    EXPECT_EQ(h.over(Console::ticks_of_day(c.now_ms)), c.left == 0);
  }
}

TEST(ErrorLine, BlankCoversBothRows) {
  Session r;
  r.type("129x").go();  // two-row message on rows 7 and 8
  ASSERT_NE(trimmed(r.row(8)), "");
  Session again;
  again.type("129x1").go();
  EXPECT_EQ(trimmed(again.row(7)), "");
  EXPECT_EQ(trimmed(again.row(8)), "");
}

}  // namespace
}  // namespace korvalen::testing
