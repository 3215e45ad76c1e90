// The command line's split against the screens a user walks through, on a
// grid of plans; the forms of a time; the release it states.
#include "doors/cli/command_line.h"

#include <sstream>
#include <vector>

#include "plan/plan_data.h"
#include "test_support.h"

namespace korvalen::testing {
namespace {

TEST(Release, BannerShowsTheReleaseTheBuildStates) {
  // A development build's --version goes on to name its commit; the banner
  // keeps the release alone.
  EXPECT_TRUE(version_text().starts_with("korvalen " KORVALEN_RELEASE)) << version_text();
  EXPECT_NE(BANNER.find("korvalen " KORVALEN_RELEASE " "), std::string_view::npos) << BANNER;
}

TEST(CommandLine, NoArgumentsRunTheScreens) { EXPECT_FALSE(answer_command_line({}).has_value()); }

TEST(CommandLine, TimeForms) {
  struct Case {
    const char* text;
    const char* hours;  // nullptr: refused
    const char* minutes;
  };
  const Case cases[] = {
      {"2:45", "2", "45"},   {"02:45", "02", "45"}, {"0:00", "0", "00"},      {"99:59", "99", "59"},
      {"2:60", "2", "60"},   {"2:99", "2", "99"},  // the screen's own check refuses these
      {"245", nullptr, ""},  {"2:5", nullptr, ""},  {"100:00", nullptr, ""},  {":45", nullptr, ""},
      {"2:", nullptr, ""},   {"", nullptr, ""},     {"2:45:00", nullptr, ""}, {" 2:45", nullptr, ""},
      {"2:4 ", nullptr, ""}, {"a:45", nullptr, ""}, {"2;45", nullptr, ""},    {"-2:45", nullptr, ""},
  };
  for (const auto& c : cases) {
    const auto t = parse_time(c.text);
    if (c.hours == nullptr) {
      EXPECT_FALSE(t.has_value()) << c.text;
    } else {
      ASSERT_TRUE(t.has_value()) << c.text;
      EXPECT_EQ(t->hours, c.hours) << c.text;
      EXPECT_EQ(t->minutes, c.minutes) << c.text;
    }
  }
}

std::string keys_for(const TypedTime& t) { return t.hours + "\t" + t.minutes + "\r"; }
TypedTime typed(const std::string& s) { return *parse_time(s); }

// Walks the screens screen by screen and stops at the first that keeps its
// place after its keys: it refused, and its error line says why.
struct Walk {
  std::unique_ptr<Session> s;
  bool refused = false;
};
Walk walk(const std::vector<std::pair<std::string, uint8_t>>& steps) {
  std::string keys;
  Walk w;
  for (const auto& [step, next] : steps) {
    keys += step;
    w.s = std::make_unique<Session>();
    w.s->type(keys).go();
    if (w.s->p->TAPE_WHICH_SCRN != next) {
      w.refused = true;
      break;
    }
  }
  return w;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int minutes_of(const std::string& line) {  // "... =  1:42"
  const auto colon = line.rfind(':');
  return std::stoi(line.substr(line.rfind(' ', colon) + 1, colon)) * 60 + std::stoi(line.substr(colon + 1));
}

std::string error_rows(const Session& s) {
  std::string text;
  for (int r = s.p->TAPE_ERRROW; r <= s.p->TAPE_ERRROW + 1; ++r)
    if (!trimmed(s.row(r)).empty()) text += trimmed(s.row(r)) + "\n";
  return text;
}

// The results rows of screen e, from the top.
constexpr int RESULT_ROWS[] = {6, 8, 15, 17, 19};

// Compares a one-shot reply with what the screens show for the same plan;
// named: the line that follows the screen's message when it refused a time's
// minutes.
void expect_agree(const Reply& reply, const Walk& w, const std::string& what, const std::string& named = "") {
  if (w.refused) {
    EXPECT_EQ(reply.status, ExitRefused) << what;
    EXPECT_EQ(reply.out, "") << what;
    EXPECT_EQ(reply.err, error_rows(*w.s) + named) << what;
    return;
  }
  ASSERT_EQ(w.s->p->TAPE_WHICH_SCRN, 'e') << what;
  EXPECT_EQ(reply.status, 0) << what;
  EXPECT_EQ(reply.err, "") << what;
  const auto lines = lines_of(reply.out);
  ASSERT_EQ(lines.size(), std::size(RESULT_ROWS)) << what << "\n" << reply.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string row = trimmed(w.s->row(RESULT_ROWS[i]));
    EXPECT_EQ(lines[i], row.substr(row.find_first_not_of(' '))) << what << " row " << RESULT_ROWS[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - 5), w.s->at(RESULT_ROWS[i], 60, 5)) << what;
  }
}

// The split's defining properties, from its own equations: the whole
// programme is recorded, the cassette is not overfilled, and no whole minute
// more could go to the shorter speed.
void expect_sound_split(const std::vector<std::string>& lines, const std::string& what) {
  ASSERT_EQ(lines.size(), std::size(RESULT_ROWS)) << what;
  const int lr = minutes_of(lines[0]), sr = minutes_of(lines[1]), pt = minutes_of(lines[2]);
  const long lm = minutes_of(lines[3]), sm = minutes_of(lines[4]);
  EXPECT_EQ(sr + lr, pt) << what;
  if (pt <= sm) {
    EXPECT_EQ(sr, pt) << what;
    return;
  }
  EXPECT_LE(sr * lm + lr * sm, sm * lm) << what;
  EXPECT_GT((sr + 1) * lm + (lr - 1) * sm, sm * lm) << what;
}

TEST(CommandLine, SplitAgreesWithTheScreensOnAGridOfPlans) {
  // Through the screens the plan goes the user-picks way (vcr, combination
  // 3); the one-shot split goes the other-device way. Both show the free
  // pair's labels, so whole lines compare.
  const char* shorter[] = {"0:00", "0:59", "1:00", "2:03", "4:06", "9:59", "99:58", "1:60"};
  const char* longer[] = {"0:00", "1:00", "2:04", "6:09", "10:00", "99:59", "6:60"};
  const char* run_time[] = {"0:00", "0:01", "0:59", "1:00",  "2:03",  "2:04",  "2:45", "4:06",
                            "6:09", "6:10", "9:59", "10:00", "10:01", "99:59", "2:60"};
  int results = 0, refusals = 0;
  for (const char* sm : shorter)
    for (const char* lm : longer)
      for (const char* pt : run_time) {
        const std::string what = std::string(sm) + " " + lm + " " + pt;
        const Reply reply = split_through_screens(typed(sm), typed(lm), typed(pt));
        const Walk w = walk(
            {{"123", 'b'},
             {keys_for(typed(sm)), 'c'},
             {keys_for(typed(lm)), 'd'},
             {keys_for(typed(pt)), 'e'}});
        // A refusal names the time typed on the screen that refused it, when
        // its minutes are above 59.
        std::string named;
        if (w.refused) {
          const auto [name, time] = w.s->p->TAPE_WHICH_SCRN == 'b'   ? std::pair{"SHORTER", sm}
                                    : w.s->p->TAPE_WHICH_SCRN == 'c' ? std::pair{"LONGER", lm}
                                                                     : std::pair{"RUNTIME", pt};
          if (std::string(time).substr(std::string(time).find(':') + 1) > "59")
            named = std::string("korvalen: ") + name + " " + time + " refused: minutes are 00-59\n";
        }
        expect_agree(reply, w, what, named);
        if (reply.status == 0) {
          expect_sound_split(lines_of(reply.out), what);
          ++results;
        } else {
          ++refusals;
        }
      }
  // The grid reaches the results and each refusal.
  EXPECT_GT(results, 100);
  EXPECT_GT(refusals, 100);
}

TEST(CommandLine, CombinationNineAgreesWithTheComputersPick) {
  // The computer picks combination 9's plan on a way of its own.
  for (const char* pt : {"0:00", "2:03", "2:04", "2:45", "6:09", "6:10", "0:61"}) {
    const Reply reply = combination_through_screens('9', typed(pt));
    expect_agree(reply, walk({{"11", 'd'}, {keys_for(typed(pt)), 'e'}}), pt);
  }
}

// The ten combinations as screen d states them: the longer speed's label and
// maximum on row 17, the shorter speed's on row 19 (from column 16). The free
// pair, 3, shows the labels with the maxima typed on screens b and c.
struct Combination {
  char digit;
  const char* keys;  // from a fresh start to screen d
  const char* longer;
  const char* shorter;
};
// clang-format off
const Combination kCombinations[] = {
    {'0', "120", "  OPTIMAL LP speed maximum recording time =  4:04", "  OPTIMAL SP speed maximum recording time =  2:02"},
    {'1', "121", " OPTIMAL SLP speed maximum recording time =  6:06", "  OPTIMAL LP speed maximum recording time =  4:04"},
    {'2', "122", " OPTIMAL SLP speed maximum recording time =  6:06", "  OPTIMAL SP speed maximum recording time =  2:02"},
    {'3', "123" "1\t30\r" "11\t15\r",
             "      LONGER speed maximum recording time = 11:15", "     SHORTER speed maximum recording time =  1:30"},
    {'4', "124", " STANDARD LP speed maximum recording time =  4:00", " STANDARD SP speed maximum recording time =  2:00"},
    {'5', "125", "STANDARD SLP speed maximum recording time =  6:00", " STANDARD LP speed maximum recording time =  4:00"},
    {'6', "126", "STANDARD SLP speed maximum recording time =  6:00", " STANDARD SP speed maximum recording time =  2:00"},
    {'7', "127", "    EXACT LP speed maximum recording time =  4:06", "    EXACT SP speed maximum recording time =  2:03"},
    {'8', "128", "   EXACT SLP speed maximum recording time =  6:09", "    EXACT LP speed maximum recording time =  4:06"},
    {'9', "129", "   EXACT SLP speed maximum recording time =  6:09", "    EXACT SP speed maximum recording time =  2:03"},
};
// clang-format on

TEST(Combinations, ScreenDStatesEachCombinationsLabelsAndMaxima) {
  for (const Combination& c : kCombinations) {
    SCOPED_TRACE(std::string("combination ") + c.digit);
    Session s;
    s.type(c.keys).go();
    ASSERT_EQ(s.p->TAPE_WHICH_SCRN, 'd');
    EXPECT_EQ(trimmed(s.row(17)), std::string(15, ' ') + c.longer);
    EXPECT_EQ(trimmed(s.row(19)), std::string(15, ' ') + c.shorter);
  }
}

// The one-shot answer for a combination is the results screen's, on run
// times that fit at the shorter speed, need both, just fit and do not fit.
TEST(CommandLine, EveryFixedCombinationAgreesWithItsScreen) {
  for (const Combination& c : kCombinations) {
    if (c.digit == '3') continue;
    for (const char* pt : {"1:00", "3:00", "4:03", "6:06", "6:10"}) {
      const std::string what = std::string(1, c.digit) + " " + pt;
      const Reply reply = combination_through_screens(c.digit, typed(pt));
      expect_agree(reply, walk({{c.keys, 'd'}, {keys_for(typed(pt)), 'e'}}), what);
      if (reply.status == 0) expect_sound_split(lines_of(reply.out), what);
    }
  }
}

}  // namespace
}  // namespace korvalen::testing
