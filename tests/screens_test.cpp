// The screens as drawn on the in-memory console: whole rows at the rows and
// columns the screens are laid out on, the cursor, and the field cells.
#include <cstring>

#include "plan/plan.h"
#include "test_support.h"

namespace korvalen::testing {
namespace {

// The release as the build states it.
const std::string BANNER_ROW =
    "kor@korvalen.test                  korvalen " KORVALEN_RELEASE "                  free to copy/use";

std::string pad(int blanks, const std::string& s) {
  return std::string(static_cast<size_t>(blanks), ' ') + s;
}

TEST(ScreenJ, Layout) {
  Session r;
  r.go();
  EXPECT_EQ(r.row(1), BANNER_ROW);
  EXPECT_EQ(r.row(1).substr(35, 11), "korvalen " KORVALEN_RELEASE);
  EXPECT_EQ(trimmed(r.row(2)), "esc-exit");
  EXPECT_EQ(trimmed(r.row(8)), pad(15, "i will record on a ..."));
  EXPECT_EQ(trimmed(r.row(10)), pad(17, "1 -- vcr (videocasette recorder)"));
  EXPECT_EQ(trimmed(r.row(11)), pad(17, "3 -- other device (dvd, cd, reel-to-reel, etc.)"));
  EXPECT_EQ(r.cursor(), std::make_pair(11, 65));
}

TEST(ScreenZ, Layout) {
  Session r;
  r.type(TO_Z).go();
  EXPECT_EQ(r.row(1), BANNER_ROW);
  EXPECT_EQ(r.row(2), "esc-exit  f1-help  f7-prev scrn  f2-start over" + std::string(34, ' '));
  EXPECT_EQ(trimmed(r.row(5)), pad(32, "puzzled?  hit f1"));
  EXPECT_EQ(trimmed(r.row(8)), pad(20, "1 -- computer will pick recording speeds"));
  EXPECT_EQ(trimmed(r.row(9)), pad(20, "2 -- user will pick recording speeds"));
  EXPECT_EQ(trimmed(r.row(11)), pad(28, "enter number (1 or 2):"));
  EXPECT_EQ(r.cell(11, 53), 0);
  EXPECT_EQ(r.cursor(), std::make_pair(11, 53));
}

TEST(ScreenA, LayoutIsPushedDownByTheWrappingHint) {
  Session r;
  r.type(TO_A).go();
  EXPECT_EQ(trimmed(r.row(2)), "esc-exit  f1-help  f7-prev scrn  f2-start over");
  EXPECT_EQ(trimmed(r.row(5)), pad(32, "puzzled?  hit f1"));
  EXPECT_EQ(trimmed(r.row(6)), "");
  EXPECT_EQ(trimmed(r.row(8)), pad(18, "i will use a standard (t-120) videocasette"));
  EXPECT_EQ(trimmed(r.row(9)), pad(18, "and this combination of recording speeds:"));
  // clang-format off
  const char* rows[3][3] = {{"0 - optimal sp & lp", "4 - standard sp & lp", "7 - exact sp & lp"},
                            {"1 - optimal lp & slp", "5 - standard lp & slp", "8 - exact lp & slp"},
                            {"2 - optimal sp & slp", "6 - standard sp & slp", "9 - exact sp & slp"}};
  // clang-format on
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("row " + std::to_string(11 + i));
    EXPECT_EQ(r.at(11 + i, 6, std::strlen(rows[i][0])), rows[i][0]);
    EXPECT_EQ(r.at(11 + i, 31, std::strlen(rows[i][1])), rows[i][1]);
    EXPECT_EQ(trimmed(r.row(11 + i).substr(56)), rows[i][2]);
  }
  EXPECT_EQ(trimmed(r.row(14)), pad(5, "3 - other speeds or non-standard videocasette"));
  EXPECT_EQ(trimmed(r.row(16)), pad(18, "enter number (0-9):"));
  EXPECT_EQ(r.cell(16, 40), 0);
  EXPECT_EQ(r.cursor(), std::make_pair(16, 39));
}

TEST(ScreenB, LayoutWithNulFieldCells) {
  Session r;
  r.type("123").go();
  EXPECT_EQ(trimmed(r.row(2)), "esc-exit  f6-change recording speeds  f7-prev scrn  f2-start over");
  EXPECT_EQ(trimmed(r.row(4)), "you will record a single program at two different speeds, a longer speed");
  EXPECT_EQ(trimmed(r.row(5)), "and a shorter speed.  the shorter speed has the shorter maximum recording");
  EXPECT_EQ(trimmed(r.row(6)), "time.");
  EXPECT_EQ(trimmed(r.row(8)), "for videocasettes, sp is shorter than lp.  lp is shorter than slp.");
  EXPECT_EQ(trimmed(r.row(9)), "for dvd's, the 2-hour speed is shorter than the 4-hour speed");
  EXPECT_EQ(trimmed(r.row(11)), "if you recorded the ENTIRE videocasette/dvd/cd at the SHORTER speed, you");
  EXPECT_EQ(trimmed(r.row(12)), "could record for a maximum of    hours and    minutes.  <hit enter>");
  for (int c : {31, 32, 44, 45}) EXPECT_EQ(r.cell(12, c), 0) << c;
  EXPECT_EQ(r.cursor(), std::make_pair(12, 31));
  // The plan fields of the screen are emptied.
  EXPECT_EQ(r.p->plan.TAPESBDA_HRS_D[0], 0);
  EXPECT_EQ(r.p->plan.TAPESBDA_MINS_D[1], 0);
}

TEST(ScreenC, ShowsTheShorterMaximumOnRow22) {
  Session r;
  r.type("123").type("2").keys({k::Tab}).type("3\r").go();
  EXPECT_EQ(trimmed(r.row(4)), "you will record a single program at two different speeds, a shorter speed");
  EXPECT_EQ(trimmed(r.row(5)), "and a longer speed.  the longer speed has the longer maximum recording");
  EXPECT_EQ(trimmed(r.row(8)), "for videocasettes, slp is longer than lp.  lp is longer than sp.");
  EXPECT_EQ(trimmed(r.row(9)), "for dvd's, the 4-hour speed is longer than the 2-hour speed");
  EXPECT_EQ(trimmed(r.row(11)), "if you recorded the ENTIRE videocasette/dvd/cd at the LONGER speed, you");
  EXPECT_EQ(r.row(16), std::string(80, '='));
  EXPECT_EQ(trimmed(r.row(17)), "");
  EXPECT_EQ(trimmed(r.row(22)), pad(15, "     SHORTER speed maximum recording time =  2:03"));
  EXPECT_EQ(r.at(22, 60, 5), " 2:03");
  EXPECT_EQ(r.cursor(), std::make_pair(12, 31));
}

TEST(ScreenD, ShowsTheSpeedsAndMaximaOfTheCombination) {
  Session r;
  r.type("127").go();
  EXPECT_EQ(trimmed(r.row(5)), pad(15, "the total run time of the program i want to record"));
  EXPECT_EQ(trimmed(r.row(6)), pad(15, "is    hours and    minutes.  <hit enter>"));
  for (int c : {19, 20, 32, 33}) EXPECT_EQ(r.cell(6, c), 0) << c;
  EXPECT_EQ(r.row(13), std::string(80, '='));
  EXPECT_EQ(trimmed(r.row(17)), pad(15, "    EXACT LP speed maximum recording time =  4:06"));
  EXPECT_EQ(trimmed(r.row(19)), pad(15, "    EXACT SP speed maximum recording time =  2:03"));
  EXPECT_EQ(r.at(17, 29, 5), "speed");
  EXPECT_EQ(r.cursor(), std::make_pair(6, 19));
}

TEST(ScreenE, TheTypicalRun) {
  Session r;
  r.type(TO_D9).type("2").keys({k::Tab}).type("45\r").go();
  EXPECT_EQ(r.row(1), BANNER_ROW);
  EXPECT_EQ(
      trimmed(r.row(2)), "esc-exit  f6-chg recording speeds  f7-do another  f7-prev scrn  f2-start over");
  EXPECT_EQ(trimmed(r.row(6)), pad(23, "   EXACT SLP speed recording time =  1:03"));
  EXPECT_EQ(trimmed(r.row(8)), pad(23, "    EXACT SP speed recording time =  1:42"));
  EXPECT_EQ(r.row(13), std::string(80, '='));
  EXPECT_EQ(trimmed(r.row(14)), "");
  EXPECT_EQ(trimmed(r.row(15)), pad(28, "program total recording time =  2:45"));
  EXPECT_EQ(trimmed(r.row(17)), pad(15, "   EXACT SLP speed maximum recording time =  6:09"));
  EXPECT_EQ(trimmed(r.row(19)), pad(15, "    EXACT SP speed maximum recording time =  2:03"));
  for (int row : {6, 8}) EXPECT_EQ(r.at(row, 37, 5), "speed") << row;
  for (int row : {6, 8, 15, 17, 19}) EXPECT_EQ(r.at(row, 62, 1), ":") << row;
  EXPECT_EQ(r.cursor(), std::make_pair(19, 65));
  // The run time typed on screen d stays in the plan.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.p->plan.TAPESDDA_HRS_D), 2), "02");
}

struct ResultCase {
  const char* keys;  // from screen d of combination 9 unless the first key is "3"
  const char* row6;
  const char* row8;
  const char* row15;
};

TEST(ScreenE, HoursAndLabels) {
  // clang-format off
  const ResultCase cases[] = {
      // Fits at the shorter speed: everything there, the longer speed 0:00.
      {"129" "02\t03\r", "   EXACT SLP speed recording time =  0:00", "    EXACT SP speed recording time =  2:03",
       "program total recording time =  2:03"},
      {"129" "00\t00\r", "   EXACT SLP speed recording time =  0:00", "    EXACT SP speed recording time =  0:00",
       "program total recording time =  0:00"},
      {"129" "06\t09\r", "   EXACT SLP speed recording time =  6:09", "    EXACT SP speed recording time =  0:00",
       "program total recording time =  6:09"},
      // Free pair with ten hours or more.
      {"123" "20\t00\r" "40\t00\r" "30\t00\r", "      LONGER speed recording time = 20:00",
       "     SHORTER speed recording time = 10:00", "program total recording time = 30:00"},
  };
  // clang-format on
  for (const auto& c : cases) {
    Session r;
    for (const char* q = c.keys; *q; ++q)
      r.con.push_key(*q == '\t' ? k::Tab : key_for_char(static_cast<uint8_t>(*q)));
    r.go();
    EXPECT_EQ(r.row(6).substr(23, std::strlen(c.row6)), c.row6) << c.keys;
    EXPECT_EQ(r.row(8).substr(23, std::strlen(c.row8)), c.row8) << c.keys;
    EXPECT_EQ(trimmed(r.row(15)).substr(28), c.row15) << c.keys;
  }
}

TEST(ScreenE, OtherDeviceKeyLineHasNoF6) {
  Session r;
  r.type("3").type("01\t40\r04\t10\r03\t20\r").go();
  EXPECT_EQ(trimmed(r.row(2)), "esc-exit  f7-do another  f7-prev screen  f2-start over");
  EXPECT_EQ(r.at(6, 30, 6), "LONGER");
  EXPECT_EQ(r.at(8, 29, 7), "SHORTER");
  EXPECT_EQ(r.at(6, 60, 5), " 2:47");
  EXPECT_EQ(r.at(8, 60, 5), " 0:33");
}

TEST(ScreenE, MissingCombinationDigitIsFatal) {
  VirtualConsole con;
  Program p(con);
  p.TAPE_SCRNA_KEYS = 'x';
  EXPECT_THROW(DISP_SCRN_E(p), Terminated);
  EXPECT_EQ(con.ended()->message, "tape:  tape_scrna_keys not found in tbl tapeotof");
  EXPECT_THROW(TAPEBLDD(p), Terminated);
}

TEST(LeadingZero, OnlyTheFirstCharacterAndOnlyAZero) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {{"00", " 0"}, {"05", " 5"}, {"12", "12"}, {" 5", " 5"}};
  // clang-format on
  for (auto [in, out] : cases) {
    uint8_t slot[2] = {static_cast<uint8_t>(in[0]), static_cast<uint8_t>(in[1])};
    TAPE_DO_ZERO(slot);
    TAPE_DO_ZERO(slot);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot), 2), out) << '"' << in << '"';
  }
}

}  // namespace
}  // namespace korvalen::testing
