#include "help/pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::help {
namespace {

// The text as a cleared screen shows it: CR to column 1, LF one row down,
// TAB to the next multiple of 8, every other character in one cell. Rows and
// columns from 0 here; a row is as long as its last written cell.
std::vector<std::string> layOut(std::string_view text) {
  std::vector<std::string> rows(1);
  std::size_t col = 0;
  for (char c : text) {
    if (c == '$') break;
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      rows.emplace_back();
    } else if (c == '\t') {
      col = (col / 8 + 1) * 8;
    } else {
      std::string& row = rows.back();
      if (row.size() <= col) row.resize(col + 1, ' ');
      row[col++] = c;
    }
  }
  return rows;
}

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string_view withoutTrailingBlanks(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

constexpr std::string_view kKeysFirst = "esc-exit help  pagedown-next page";
constexpr std::string_view kKeysMiddle = "esc-exit help  pagedown-next page  pageup-prev page";
constexpr std::string_view kKeysLast = "esc-exit help  pageup-prev page";
constexpr std::string_view kCalc = "how do you calculate the recording times? [page ";

using Facts = std::vector<std::string_view>;

Facts operator+(Facts a, const Facts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The table of one speed column, row by row as drawn.
const Facts kSpeedTable = {
    "recording|maximum       |", "speed    |recording time|", "---------|--------------|",
    "SP       |2:00          |", "---------|--------------|", "LP       |4:00          |",
    "---------|--------------|", "SLP      |6:00          |",
};

struct PageCase {
  const char* name;
  bool soff;  // which set
  int index;
  std::string_view keys;
  std::string title;
  std::string titleMore;  // the title's second row, empty when it has one
  // What the page states past its title (every maximum, formula and key), in
  // the order it stands on the screen.
  Facts facts;

  std::string_view text() const { return soff ? SOFF_PAGES[index] : SOZZ_PAGES[index]; }
};

// clang-format off
const PageCase kPages[] = {
    {"Sozz0", false, 0, kKeysFirst,
     "THE SINGLE MOST IMPORTANT QUESTION ABOUT ANY SOFTWARE IS ...", "",
     {"how do i get out of this program?", "hit:  esc", "response:  return to windows or dos",
      "how do i get out of dos?", "type:  exit", "hit:  enter", "response:  return to windows"}},
    {"Sozz1", false, 1, kKeysMiddle, "what's it for?", "",
     {"2:13", "2:00", "2-hour speed", "2-hour, 4-hour", "1)  record the entire program",
      "2)  fill out the entire videocasette/dvd/cd, and",
      "3)  maximize the shorter recording speed, which gives better audio and", "video quality"}},
    {"Sozz2", false, 2, kKeysMiddle, "how can i get help?", "",
     {"read the second line of any screen", "hit f1 on any screen that has 'f1-help' on line 2",
      "after you hit enter"}},
    {"Sozz3", false, 3, kKeysMiddle, "What do you mean by 'recording speeds?'", "",
     Facts{"sp, lp and slp are recording speeds"} + kSpeedTable +
         Facts{"3 hours", "sp (2 hour) and lp (4 hour)"}},
    {"Sozz4", false, 4, kKeysMiddle, "if i select 'computer will pick recording speeds,'",
     "what speeds will the computer pick?",
     {"the computer selects the EXACT sp & slp speeds",
      "EXACT assumes other maximum recording times than STANDARD",
      "recording|STANDARD maximum|EXACT maximum", "speed    |recording time  |recording time",
      "---------|----------------|--------------", "SP       |2:00            |2:03",
      "---------|----------------|--------------", "LP       |4:00            |4:06",
      "---------|----------------|--------------", "SLP      |6:00            |6:09"}},
    {"Sozz5", false, 5, kKeysMiddle,
     "what if i have a non-standard videocasette or a non-standard", "recording speed?",
     {"select '2 - user will pick recording speeds.'",
      "then select the '3 - OTHER' option on the second screen."}},
    {"Sozz6", false, 6, kKeysMiddle, "i used your program and still had 2 or 3 minutes left",
     "unused at the end of my videocasette.  what happened?",
     {"with OPTIMAL, about 2.3 minutes stay free", "with STANDARD, a further 2 minutes stay free",
      "truncated, not rounded: 13.999", "minutes become 13.0.", "half", "2 hours 21.1 minutes is",
      "entered as 2:22.", "half minute"}},
    {"Sozz7", false, 7, kKeysLast,
     "what's the difference between STANDARD, OPTIMAL, and EXACT?", "",
     {"recording|STANDARD maximum|OPTIMAL maximum|EXACT maximum",
      "speed    |recording time  |recording time |recording time",
      "---------|----------------|---------------|--------------",
      "SP       |2:00            |2:02           |2:03",
      "---------|----------------|---------------|--------------",
      "LP       |4:00            |4:04           |4:06",
      "---------|----------------|---------------|--------------",
      "SLP      |6:00            |6:06           |6:09",
      "---------|----------------|---------------|--------------",
      "blank tape left|5 min 20 sec    |3 min 20 sec   |1 min 20 sec",
      "after recording|                |               |",
      "i always use EXACT"}},
    {"Sozz8", false, 8, kKeysMiddle, "how can i get the most recent release?", "",
     {"go to", "search for:  brisko", "download the corresponding package (e.g., brisko01.zip)",
      "what release do i have now?", "read the top line of any non-help screen.  if it says",
      "korvalen 01, you have brisko01.zip"}},
    {"Sozz9", false, 9, kKeysMiddle, std::string(kCalc) + "1]", "",
     {"maximum", "recording time of the shorter speed", "1-hour program", "2 hours: record it all at sp.",
      "more-pagedown"}},
    {"Sozz10", false, 10, kKeysMiddle, std::string(kCalc) + "2]", "",
     {"equation 1:  sr + lr = pt", "sr = shorter speed recording time", "lr = longer speed recording time",
      "pt = program total run time", "sp is shorter than lp, lp shorter than slp",
      "longer than lp, lp longer than sp", "equation 1 says that you have to record the entire program"}},
    {"Sozz11", false, 11, kKeysMiddle, std::string(kCalc) + "3]", "",
     Facts{"sr     lr", "equation 2: ---- + ---- = 1", "sm     lm",
           "sm = shorter speed maximum recording time", "lm = longer speed maximum recording time",
           "all other variables defined on previous help page"} + kSpeedTable},
    {"Sozz12", false, 12, kKeysMiddle, std::string(kCalc) + "4]", "",
     {"100% of the tape's recording time is used", "1 hour      1",
      "-------  =  ---  of the tape's recording time,", "2 hours      2", "2 hours      2",
      "-------  =  ---  of the tape's recording time.", "4 hours      4", "1     2", "--- + --- = 1",
      "2     4", "so 100% of the tape is used."}},
    {"Sozz13", false, 13, kKeysMiddle, std::string(kCalc) + "5]", "",
     {"now solve equation 1 for lr:", "equation 3:  lr = (pt-sr)", "in equation 2, replace lr with (pt-sr):",
      "sr     (pt-sr)", "equation 4:  ---- + --------- = 1", "sm        lm", "solve equation 4 for sr:",
      "(lm-pt)", "equation 5:  sr = ------- * sm", "(lm-sm)",
      "sr is then truncated.  e.g., if sr = 13.999 minutes,",
      "it is truncated to 13.000 minutes to err on the side of caution"}},
    {"Sozz14", false, 14, kKeysLast, std::string(kCalc) + "6]", "",
     {"now that you have sr, you can easily calculate lr:", "equation 3 again:  lr = (pt-sr)",
      "use the truncated version of sr to calculate lr", "\n----------------------------------\n",
      "so the formula for sr (shorter speed recording time) is ...",
      "sr = floor [((lm - pt)/(lm - sm))* sm]",
      "and the formula for lr (longer speed recording time) is ...",
      "lr = ceiling [((pt - sm)/(lm - sm)) * lm]", "all variables defined on previous help pages"}},
    {"Soff0", true, 0, kKeysFirst, "what do you mean by SP, LP, and SLP?", "",
     Facts{"sp, lp and slp are recording speeds"} + kSpeedTable +
         Facts{"3 hours", "sp (2 hour) and lp (4 hour)"}},
    {"Soff1", true, 1, kKeysLast,
     "what's the difference between STANDARD, OPTIMAL, and EXACT?", "",
     {"SP       |2:00            |2:02           |2:03", "LP       |4:00            |4:04           |4:06",
      "SLP      |6:00            |6:06           |6:09",
      "blank tape left|5 min 20 sec    |3 min 20 sec   |1 min 20 sec"}},
};
// clang-format on

void PrintTo(const PageCase& page, std::ostream* os) { *os << page.name; }

class HelpPageTest : public testing::TestWithParam<PageCase> {};

TEST_P(HelpPageTest, EndsInItsOnlyDollar) {
  const std::string_view text = GetParam().text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('$'), text.size() - 1);
}

TEST_P(HelpPageTest, LinesEndInCrLfAndTheTextOnAVisibleCharacter) {
  const std::string_view text = GetParam().text();
  ASSERT_GE(text.size(), 2u);
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    SCOPED_TRACE(testing::Message() << "at offset " << i);
    EXPECT_TRUE(c == '\t' || c == '\r' || c == '\n' || (c >= ' ' && c <= '~'))
        << "code " << int(static_cast<unsigned char>(c));
    if (c == '\r') {
      EXPECT_EQ(text[i + 1], '\n');
    }
    if (c == '\n') {
      EXPECT_TRUE(i > 0 && (text[i - 1] == '\r' || text[i - 1] == '\n'));
    }
  }
  const char last = text[text.size() - 2];
  EXPECT_EQ(std::string_view(" \t\r\n").find(last), std::string_view::npos) << "code " << int(last);
}

TEST_P(HelpPageTest, LeavesRow25AndColumns79And80Free) {
  const auto rows = layOut(GetParam().text());
  EXPECT_LE(rows.size(), 24u);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_LE(rows[r].size(), 78u) << "row " << r + 1 << ": " << rows[r];
  }
}

TEST_P(HelpPageTest, OpensWithHeadingKeyLineAndTitle) {
  const PageCase& page = GetParam();
  const auto rows = layOut(page.text());
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], std::string(34, ' ') + "HELP SCREEN");
  EXPECT_EQ(withoutTrailingBlanks(rows[1]), page.keys);
  EXPECT_EQ(trimmed(rows[2]), "");
  EXPECT_EQ(rows[3], std::string(8, ' ') + page.title);
  // The title rows are indented by a tab, not by blanks.
  const std::string_view text = page.text();
  EXPECT_NE(text.find("\n\t" + page.title + "\r\n"), std::string_view::npos);
  if (!page.titleMore.empty()) {
    EXPECT_EQ(rows[4], std::string(8, ' ') + page.titleMore);
    EXPECT_NE(text.find("\n\t" + page.titleMore + "\r\n"), std::string_view::npos);
  }
}

// Each fact stands on the page as the screen shows it, after the one before.
TEST_P(HelpPageTest, StatesItsFactsInOrder) {
  const PageCase& page = GetParam();
  std::string screen;
  for (const std::string& row : layOut(page.text())) screen += row + "\n";
  ASSERT_FALSE(page.facts.empty());
  std::size_t at = screen.find('\n', screen.find(page.title));
  for (std::string_view fact : page.facts) {
    const std::size_t found = screen.find(fact, at);
    EXPECT_NE(found, std::string::npos) << "\"" << fact << "\" not on the page after\n" << screen.substr(at);
    if (found == std::string::npos) break;
    at = found + fact.size();
  }
}

INSTANTIATE_TEST_SUITE_P(AllPages, HelpPageTest, testing::ValuesIn(kPages), [](const auto& info) {
  return std::string(info.param.name);
});

TEST(HelpPagesShared, CombinationHelpEndsOnTheStoredTextOfPage7) {
  EXPECT_EQ(SOFF_PAGES[1].data(), SOZZ_PAGES[7].data());
  EXPECT_EQ(SOFF_PAGES[1].size(), SOZZ_PAGES[7].size());
}

// Past the heading, key line, blank row and the one-row title.
std::string_view body(std::string_view text) {
  std::size_t at = 0;
  for (int line = 0; line < 3; ++line) {
    at = text.find("\r\n", at);
    if (at == std::string_view::npos) return {};
    at += 2;
  }
  return text.substr(at);
}

TEST(HelpPagesShared, CombinationHelpOpensWithTheBodyOfPage3) {
  EXPECT_FALSE(body(SOZZ_PAGES[3]).empty());
  EXPECT_EQ(body(SOFF_PAGES[0]), body(SOZZ_PAGES[3]));
}

// A drawn fraction: the bar row and the rows of names above and below it,
// each without its indent.
struct FractionCase {
  const char* name;
  int page;  // of the 15-page set
  std::string_view above;
  std::string_view bars;
  std::string_view below;
};

const FractionCase kFractions[] = {
    {"Equation2", 11, "sr     lr", "equation 2: ---- + ---- = 1", "sm     lm"},
    {"Equation4", 13, "sr     (pt-sr)", "equation 4:  ---- + --------- = 1", "sm        lm"},
    {"Equation5", 13, "(lm-pt)", "equation 5:  sr = ------- * sm", "(lm-sm)"},
    {"OneHourOfTwo", 12, "1 hour      1", "-------  =  ---  of the tape's recording time,", "2 hours      2"},
    {"TwoHoursOfFour", 12, "2 hours      2", "-------  =  ---  of the tape's recording time.",
     "4 hours      4"},
    {"Sum", 12, "1     2", "--- + --- = 1", "2     4"},
};

void PrintTo(const FractionCase& fraction, std::ostream* os) { *os << fraction.name; }

class HelpFractionTest : public testing::TestWithParam<FractionCase> {};

// What stands on `row` over the columns from..to of a bar and one column either
// side must lie within the bar and be centred on it, to within half a column.
void expectCentred(const std::string& row, std::size_t from, std::size_t to) {
  std::size_t first = std::string::npos, last = 0;
  for (std::size_t c = from == 0 ? 0 : from - 1; c <= to + 1 && c < row.size(); ++c) {
    if (row[c] == ' ') continue;
    if (first == std::string::npos) first = c;
    last = c;
  }
  ASSERT_NE(first, std::string::npos)
      << "nothing at the bar in columns " << from + 1 << " to " << to + 1 << ": " << row;
  EXPECT_GE(first, from) << row;
  EXPECT_LE(last, to) << row;
  EXPECT_LE(std::abs(static_cast<long>(first + last) - static_cast<long>(from + to)), 1)
      << "name in columns " << first + 1 << " to " << last + 1 << ", bar in " << from + 1 << " to " << to + 1;
}

TEST_P(HelpFractionTest, NamesStandCentredOnTheirBars) {
  const FractionCase& fraction = GetParam();
  const auto rows = layOut(SOZZ_PAGES[fraction.page]);
  std::size_t r = 1;
  while (r + 1 < rows.size() &&
         !(trimmed(rows[r - 1]) == fraction.above && trimmed(rows[r]) == fraction.bars &&
           trimmed(rows[r + 1]) == fraction.below)) {
    ++r;
  }
  ASSERT_LT(r + 1, rows.size()) << "rows not found on page " << fraction.page;

  const std::string& bars = rows[r];
  int found = 0;
  for (std::size_t c = 0; c < bars.size();) {
    std::size_t end = c;
    while (end < bars.size() && bars[end] == '-') ++end;
    if (end - c >= 3) {
      ++found;
      SCOPED_TRACE(testing::Message() << "bar " << found);
      expectCentred(rows[r - 1], c, end - 1);
      expectCentred(rows[r + 1], c, end - 1);
    }
    c = end > c ? end : c + 1;
  }
  EXPECT_GT(found, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DrawnFractions, HelpFractionTest, testing::ValuesIn(kFractions),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalen::help
