#include <cstring>

#include "plan/plan.h"
#include "test_support.h"

namespace korvalen::testing {
namespace {

void set2(uint8_t* field, int v) {
  field[0] = static_cast<uint8_t>('0' + v / 10);
  field[1] = static_cast<uint8_t>('0' + v % 10);
}

// Loads sm, lm and pt (in minutes) into the plan as text and runs the split.
void compute(Program& p, int sm, int lm, int pt) {
  set2(p.plan.TAPESBDA_HRS_D, sm / 60);
  set2(p.plan.TAPESBDA_MINS_D, sm % 60);
  set2(p.plan.TAPESCDA_HRS_D, lm / 60);
  set2(p.plan.TAPESCDA_MINS_D, lm % 60);
  set2(p.plan.TAPESDDA_HRS_D, pt / 60);
  set2(p.plan.TAPESDDA_MINS_D, pt % 60);
  TAPE_ASC2HEX(p);
  TAPE_CALC_TOTMIN(p);
  TAPE_CALC_SHRTLONG(p);
  TAPE_HHMM(p);
}

std::string slot(Program& p, Span s) {
  return std::string(reinterpret_cast<char*>(p.texts.results.at(s)), s.len);
}

struct SplitCase {
  const char* sm;
  const char* lm;
  const char* pt;
  const char* sr;
  const char* lr;
};

int minutes(const char* hhmm) {
  return ((hhmm[0] - '0') * 10 + hhmm[1] - '0') * 60 + (hhmm[3] - '0') * 10 + hhmm[4] - '0';
}

TEST(Split, KnownPlans) {
  // clang-format off
  const SplitCase cases[] = {
      {"02:03", "06:09", "02:45", "01:42", "01:03"},  // the typical run
      {"02:00", "04:00", "03:00", "01:00", "02:00"},
      {"02:02", "04:04", "03:00", "01:04", "01:56"},
      {"01:40", "04:10", "03:20", "00:33", "02:47"},  // 33.33 truncated
      {"02:03", "06:09", "02:04", "02:02", "00:02"},  // 122.5 truncated
      {"02:03", "06:09", "06:09", "00:00", "06:09"},  // all at the longer speed
      {"99:58", "99:59", "99:59", "00:00", "99:59"},  // the largest inputs
      {"00:00", "04:00", "01:30", "00:00", "01:30"},
  };
  // clang-format on
  for (const auto& c : cases) {
    VirtualConsole con;
    Program p(con);
    compute(p, minutes(c.sm), minutes(c.lm), minutes(c.pt));
    Texts& t = p.texts;
    EXPECT_EQ(slot(p, t.SEFA_SHORTER_HRS) + ":" + slot(p, t.SEFA_SHORTER_MINS), c.sr) << c.pt;
    EXPECT_EQ(slot(p, t.SEFA_LONGER_HRS) + ":" + slot(p, t.SEFA_LONGER_MINS), c.lr) << c.pt;
    EXPECT_EQ(slot(p, t.SEFA_PROGOLD_HRS) + ":" + slot(p, t.SEFA_PROGOLD_MINS), c.pt) << c.pt;
  }
}

TEST(Split, SlotsAreTwoDigitsZeroPadded) {
  VirtualConsole con;
  Program p(con);
  // sm 120, lm 240: pt 181 gives sr = 59 * 120 / 120 = 59; pt 180 gives 60.
  compute(p, 120, 240, 181);
  EXPECT_EQ(p.SHORTER_MINS_REC, 59);
  EXPECT_EQ(slot(p, p.texts.SEFA_SHORTER_HRS) + slot(p, p.texts.SEFA_SHORTER_MINS), "0059");
  compute(p, 120, 240, 180);
  EXPECT_EQ(slot(p, p.texts.SEFA_SHORTER_HRS) + slot(p, p.texts.SEFA_SHORTER_MINS), "0100");
}

// Against an independent check over the input range: the split records the
// whole programme, never needs more than the cassette, and records as much
// at the shorter speed as it can.
TEST(Split, RecordsEverythingFitsTheCassetteAndMaximisesTheShorterSpeed) {
  VirtualConsole con;
  Program p(con);
  long checked = 0;
  for (int sm = 0; sm <= 5999; sm += 37) {
    for (int lm = sm + 1; lm <= 5999; lm += 53) {
      for (int pt = sm + 1; pt <= lm; pt += 1 + (lm - sm) / 23) {
        compute(p, sm, lm, pt);
        const long sr = p.SHORTER_MINS_REC, lr = p.LONGER_MINS_REC;
        ASSERT_EQ(sr + lr, pt) << sm << " " << lm << " " << pt;
        // sr/sm + lr/lm <= 1, in integers: sr*lm + lr*sm <= sm*lm.
        ASSERT_LE(sr * lm + lr * sm, static_cast<long>(sm) * lm) << sm << " " << lm << " " << pt;
        // One more minute at the shorter speed would overrun the cassette.
        if (sr + 1 <= pt) {
          // clang-format off
          ASSERT_GT((sr + 1) * lm + (lr - 1) * sm, static_cast<long>(sm) * lm) << sm << " " << lm << " " << pt;
          // clang-format on
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100000);
}

}  // namespace
}  // namespace korvalen::testing
