// What each key does on each screen, and where the navigation keys lead on
// every path.
#include "test_support.h"

namespace korvalen::testing {
namespace {

constexpr uint16_t KP1 = 0x4F31, KP3 = 0x5133, F3 = 0x3D00, LetterX = 0x2D78, Backspace = 0x0E08;

struct ScreenStart {
  char letter;
  const char* prefix;
  int error_row;
};

// Outcomes: a screen letter (the flow went there), 'X' the program ended
// normally, 'R' refused with a message on the error row, 'H' help opened,
// '=' the same screen with no message.
struct KeyRow {
  const char* name;
  uint16_t key;
  const char* outcomes;  // for screens j, z, a, b, e
};

// clang-format off
const ScreenStart SCREENS[] = {
    {'j', "", 13}, {'z', "1", 13}, {'a', "12", 18}, {'b', "123", 13}, {'e', "129" "02\t45\r", 0}};
// clang-format on

// clang-format off
const KeyRow KEYS[] = {
    {"Esc", k::Esc, "XXXXX"},       {"1", 0x0231, "zdd=="},        {"2", 0x0332, "Rad=="},
    {"3", 0x0433, "bRb=="},         {"0", 0x0B30, "RRd=="},        {"Enter", k::Enter, "RRRR="},
    {"Backspace", Backspace, "RRR=="}, {"Tab", k::Tab, "RRR=="},    {"Shift-Tab", k::ShiftTab, "RRR=="},
    {"Del", k::Del, "R===="},       {"F1", k::F1, "RHHR="},        {"F2", k::F2, "Rjjjj"},
    {"F6", k::F6, "RRRaa"},         {"F7", k::F7, "Rjzad"},        {"x", LetterX, "RRRR="},
    {"F3", F3, "RRRR="},            {"keypad 1", KP1, "Rdd=="},    {"keypad 3", KP3, "RRb=="},
};
// clang-format on

TEST(Keys, EachKeyOnEachScreen) {
  for (size_t s = 0; s < std::size(SCREENS); ++s) {
    const ScreenStart& from = SCREENS[s];
    Session before;
    before.type(from.prefix).go();
    ASSERT_EQ(before.p->TAPE_WHICH_SCRN, from.letter) << from.prefix;
    for (const KeyRow& kr : KEYS) {
      const char want = kr.outcomes[s];
      Session r;
      r.type(from.prefix).keys({kr.key}).go();
      const std::string where = std::string("screen ") + from.letter + ", key " + kr.name;
      if (want == 'X') {
        EXPECT_TRUE(r.ended && r.status == 0) << where;
        continue;
      }
      ASSERT_FALSE(r.ended) << where;
      if (want == 'H') {
        EXPECT_EQ(r.at(1, 35, 11), "HELP SCREEN") << where;
      } else if (want == 'R') {
        EXPECT_EQ(r.p->TAPE_WHICH_SCRN, from.letter) << where;
        EXPECT_EQ(r.at(from.error_row, 1, 7), "tape:  ") << where;
      } else if (want == '=') {
        EXPECT_EQ(r.p->TAPE_WHICH_SCRN, from.letter) << where;
        if (from.letter == 'e') {
          EXPECT_EQ(r.con.screen().to_string(), before.con.screen().to_string()) << where;
          EXPECT_EQ(r.cursor(), before.cursor()) << where;
        } else {
          EXPECT_EQ(trimmed(r.row(from.error_row)), "") << where;
        }
      } else {
        EXPECT_EQ(r.p->TAPE_WHICH_SCRN, want) << where;
      }
    }
  }
}

TEST(Keys, RefusalMessagesAndWhereTheCursorGoes) {
  struct Case {
    const char* prefix;
    uint16_t key;
    int row;
    const char* line1;
    const char* line2;
    std::pair<int, int> cursor;
  };
  // clang-format off
  const Case cases[] = {
      {"", KP1, 13, "tape:  enter 1, 3, or esc", "", {11, 65}},
      {"1", 0x0433, 13, "tape:  enter 1, 2, f1, or <esc>", "", {11, 53}},
      {"12", k::Enter, 18, "tape:  must be 0-9, f1, f7, f2, or <esc>", "", {16, 39}},
      {"123", k::F1, 13, "tape:  enter number (0-9), <escape>, <backspace>, <tab>, <backtab>,",
       "       <del>, <f6>, <f7>, or <enter>", {12, 31}},
      {"129" "4", LetterX, 7, "tape:  enter number (0-9), <escape>, <backspace>, <tab>, <backtab>,",
       "       <del>, <f6>, <f7>, or <enter>", {6, 20}},
  };
  // clang-format on
  for (const auto& c : cases) {
    Session r;
    r.type(c.prefix).keys({c.key}).go();
    EXPECT_EQ(trimmed(r.row(c.row)), c.line1) << c.prefix;
    EXPECT_EQ(trimmed(r.row(c.row + 1)), c.line2) << c.prefix;
    EXPECT_EQ(r.cursor(), c.cursor) << c.prefix;
  }
}

TEST(Keys, RefusedCharacterStaysVisibleUntilTypedOver) {
  Session r;
  r.type("13").go();  // screen z refuses 3
  EXPECT_EQ(r.cell(11, 53), '3');
  EXPECT_EQ(r.cursor(), std::make_pair(11, 53));
  Session typed_over;
  typed_over.type("132").go();  // the 2 lands on the same cell and is taken
  EXPECT_EQ(typed_over.p->TAPE_WHICH_SCRN, 'a');
}

TEST(Keys, NextKeyRemovesTheMessage) {
  Session r;
  r.type("123").keys({k::F1}).type("1").go();
  EXPECT_EQ(trimmed(r.row(13)), "");
  EXPECT_EQ(trimmed(r.row(14)), "");
  EXPECT_EQ(r.cell(12, 31), '1');
  // Screen j keeps its message until the next refused key blinks it again.
  Session j;
  j.type("x").go();
  EXPECT_EQ(trimmed(j.row(13)), "tape:  enter 1, 3, or esc");
}

TEST(Keys, RefusedKeyPausesOneToTwoTicksWithTheLineBlank) {
  Session r;
  r.con.push_ticks({500, 500, 501, 501, 502});
  std::vector<std::string> held;
  r.con.on_hold = [&](const HeldFrame& h) { held.push_back(trimmed(h.frame.row_text(12))); };
  r.type("x").go();
  // Two ticks had to pass: the start count and four more reads.
  EXPECT_EQ(r.con.tick_reads(), 5u);
  // One frame held, with the line blank; then the message.
  EXPECT_EQ(held, std::vector<std::string>{""});
  EXPECT_EQ(trimmed(r.row(13)), "tape:  enter 1, 3, or esc");
}

struct NavCase {
  const char* path;
  const char* prefix;
  uint16_t key;
  char lands_on;  // 'R' refused on the same screen, '=' ignored
};

TEST(Navigation, WhereF7F6AndF2LeadOnEveryPath) {
  const char* b3 = "123";
  // clang-format off
  const NavCase cases[] = {
      // user picks
      {"user", "1", k::F7, 'j'},
      {"user", "12", k::F7, 'z'},
      {"user", b3, k::F7, 'a'},
      {"user", "123" "01\t00\r", k::F7, 'a'},
      {"user", "123" "01\t00\r" "02\t00\r", k::F7, 'a'},
      {"user", "129", k::F7, 'a'},
      {"user", "129" "02\t45\r", k::F7, 'd'},
      {"user", b3, k::F6, 'a'},
      {"user", "123" "01\t00\r", k::F6, 'a'},
      {"user", "129", k::F6, 'a'},
      {"user", "129" "02\t45\r", k::F6, 'a'},
      // computer picks
      {"computer", "11", k::F7, 'z'},
      {"computer", "11" "02\t45\r", k::F7, 'd'},
      {"computer", "11", k::F6, 'a'},
      {"computer", "11" "02\t45\r", k::F6, 'a'},
      // other device
      {"other", "3", k::F7, 'j'},
      {"other", "3" "01\t00\r", k::F7, 'b'},
      {"other", "3" "01\t00\r" "02\t00\r", k::F7, 'c'},
      {"other", "3" "01\t00\r" "02\t00\r" "01\t30\r", k::F7, 'd'},
      {"other", "3", k::F6, 'R'},
      {"other", "3" "01\t00\r", k::F6, 'R'},
      {"other", "3" "01\t00\r" "02\t00\r", k::F6, 'R'},
      {"other", "3" "01\t00\r" "02\t00\r" "01\t30\r", k::F6, '='},
      {"other", "3" "01\t00\r" "02\t00\r" "01\t30\r", k::F2, 'j'},
      {"user", "12", k::F2, 'j'},
  };
  // clang-format on
  for (const auto& c : cases) {
    Session before;
    before.type(c.prefix).go();
    Session r;
    r.type(c.prefix).keys({c.key}).go();
    const std::string where = std::string(c.path) + " path after \"" + c.prefix + "\"";
    ASSERT_FALSE(r.ended) << where;
    if (c.lands_on == 'R') {
      EXPECT_EQ(r.p->TAPE_WHICH_SCRN, before.p->TAPE_WHICH_SCRN) << where;
      EXPECT_EQ(r.row(r.p->TAPE_ERRROW).substr(0, 7), "tape:  ") << where;
    } else if (c.lands_on == '=') {
      EXPECT_EQ(r.con.screen().to_string(), before.con.screen().to_string()) << where;
    } else {
      EXPECT_EQ(r.p->TAPE_WHICH_SCRN, c.lands_on) << where;
      EXPECT_EQ(r.p->TAPE_FLD, 0) << where;
      EXPECT_EQ(r.p->TAPE_CHAR, 0) << where;
    }
  }
}

TEST(Navigation, F7FromTheResultsGivesEmptyRunTimeFieldsAndKeepsTheSpeeds) {
  Session r;
  // clang-format off
  r.type("129" "02\t45\r").keys({k::F7}).go();
  // clang-format on
  EXPECT_EQ(r.p->TAPE_WHICH_SCRN, 'd');
  for (int c : {19, 20, 32, 33}) EXPECT_EQ(r.cell(6, c), 0) << "column " << c;
  EXPECT_EQ(trimmed(r.row(17)).substr(15), "   EXACT SLP speed maximum recording time =  6:09");
  // And another programme goes through the same way.
  Session again;
  // clang-format off
  again.type("129" "02\t45\r").keys({k::F7}).type("03\t00\r").go();
  // clang-format on
  EXPECT_EQ(again.at(6, 60, 5), " 1:26");
  EXPECT_EQ(again.at(8, 60, 5), " 1:34");
}

TEST(Navigation, StartOverClearsTheOtherDeviceMark) {
  Session r;
  r.type("3").keys({k::F2}).type("129").keys({k::F6}).go();
  EXPECT_EQ(r.p->J3, 0);
  EXPECT_EQ(r.p->TAPE_WHICH_SCRN, 'a');
}

TEST(Navigation, ComputerPicksExactSpAndSlp) {
  Session r;
  r.type("11").go();
  EXPECT_EQ(r.p->TAPE_WHICH_SCRN, 'd');
  EXPECT_EQ(trimmed(r.row(17)).substr(15), "   EXACT SLP speed maximum recording time =  6:09");
  EXPECT_EQ(trimmed(r.row(19)).substr(15), "    EXACT SP speed maximum recording time =  2:03");
}

TEST(Navigation, OtherDeviceSkipsScreensZAndA) {
  Session r;
  std::string seen;
  r.con.on_key = [&](uint16_t) { seen += static_cast<char>(r.p->TAPE_WHICH_SCRN); };
  // clang-format off
  r.type("3" "01\t40\r" "04\t10\r" "03\t20\r").go();
  // clang-format on
  EXPECT_EQ(seen.find('z'), std::string::npos);
  EXPECT_EQ(seen.find('a'), std::string::npos);
  EXPECT_EQ(r.p->TAPE_WHICH_SCRN, 'e');
  EXPECT_EQ(trimmed(r.row(2)), "esc-exit  f7-do another  f7-prev screen  f2-start over");
}

// Hundreds of round trips leave the program exactly where one does.
TEST(Navigation, LoopsChangeNothing) {
  struct Loop {
    const char* to;
    std::initializer_list<uint16_t> round;
  };
  // clang-format off
  const Loop cases[] = {
      {"", {0x0231, k::F2}},                 // j -> z -> start over
      {"12", {k::F1, k::PgDn, k::Esc}},      // help on a, many times
      {"1", {k::F1, k::PgDn, k::PgDn, k::Esc}},  // help on z
      {"129", {0x0332, k::Tab, 0x0B30, k::Enter, k::F7}},  // d -> e -> d
      {"", {0x0433, k::F7}},                 // other device and back to j
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << &c - cases << ", from \"" << c.to << "\"");
    Session once;
    once.type(c.to);
    once.con.push_keys(c.round);
    once.go();
    Session many;
    many.type(c.to);
    for (int i = 0; i < 300; ++i) many.con.push_keys(c.round);
    many.go();
    EXPECT_EQ(many.con.screen().to_string(), once.con.screen().to_string());
    EXPECT_EQ(many.cursor(), once.cursor());
    EXPECT_EQ(many.p->TAPE_WHICH_SCRN, once.p->TAPE_WHICH_SCRN);
  }
}

}  // namespace
}  // namespace korvalen::testing
