// The driver's key steps against the steps that read keys: a mismatch ends
// the run at once through the fatal exit, where the flow used to spin on a
// key of 0 or drop the key.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <vector>

#include "flow/flow.h"
#include "test_support.h"
#include "util/exits.h"

namespace korvalen::testing {
namespace {

// A flow that spins ends the test binary after a second, saying so, instead
// of hanging the suite.
struct Deadline {
  Deadline() {
    signal(SIGALRM, [](int) {
      constexpr char Message[] = "the flow ran on for a second without failing\n";
      (void)!write(STDERR_FILENO, Message, sizeof Message - 1);
      _exit(1);
    });
    alarm(1);
  }
  ~Deadline() { alarm(0); }
};

struct Flow {
  VirtualConsole con;
  Program p{con};
  std::string message;
};

// Starts the screens with these key steps and feeds the keys typed, then
// `more`, until they run out or the program ends.
void run(
    Flow& r, std::span<const Entry> key_steps, const std::string& typed,
    const std::vector<uint16_t>& more = {}) {
  r.con.type(typed);
  for (uint16_t k : more) r.con.push_key(k);
  const Deadline deadline;
  try {
    start_screens(r.p, key_steps);
    while (const std::optional<uint16_t> key = r.con.next_key()) feed_screens(r.p, *key, key_steps);
  } catch (const Terminated&) {
  }
  if (r.con.ended()) r.message = r.con.ended()->message;
}

struct StepCase {
  Entry step;
  const char* typed;  // keys that lead to the step from the start
  std::vector<uint16_t> more;
};

TEST(KeySteps, AKeyStepLeftOutFailsWhenTheFlowReachesIt) {
  // clang-format off
  const StepCase cases[] = {
      {Entry::TAPE2000, "", {}},
      {Entry::TAPE7000, "1", {}},
      {Entry::TAPEF000, "12", {}},
      {Entry::TAPEJ000, "3", {}},
      {Entry::TAPEN000, "3" "01\t00\r", {}},
      {Entry::TAPER000, "129", {}},
      {Entry::TAPEV000, "129" "03\t00\r", {}},
      {Entry::SOZZ_KEY, "1", {k::F1}},
      {Entry::SOFF_KEY, "12", {k::F1}},
  };
  // clang-format on
  ASSERT_EQ(std::size(cases), std::size(KEY_STEPS));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(c.step));
    Flow whole;
    run(whole, KEY_STEPS, c.typed, c.more);
    ASSERT_EQ(whole.p.waiting_at, c.step) << "the keys lead to the step";
    ASSERT_EQ(whole.message, "");

    std::vector<Entry> planted;
    std::remove_copy(std::begin(KEY_STEPS), std::end(KEY_STEPS), std::back_inserter(planted), c.step);
    Flow r;
    run(r, planted, c.typed, c.more);
    EXPECT_EQ(r.message, "tape:  key read at a step that is not a key step (tapekeys)");
    EXPECT_EQ(r.con.ended()->status, ExitFatal);
  }
}

TEST(KeySteps, AStepThatReadsNoKeyFedOneFails) {
  // clang-format off
  const StepCase cases[] = {
      {Entry::TAPE1000, "1", {}},        // start: the flow stops before screen j is built
      {Entry::TAPE5000, "1" "2", {}},    // screen z's build
      {Entry::TAPE9000, "11" "0", {}},   // computer picks
      {Entry::TAPEG000, "3" "0", {}},    // screen a's handler, on the other-device path
      {Entry::SOZZ_PAGE, "1", {k::F1, k::PgDn}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(c.step));
    std::vector<Entry> planted(std::begin(KEY_STEPS), std::end(KEY_STEPS));
    planted.push_back(c.step);
    Flow r;
    run(r, planted, c.typed, c.more);
    EXPECT_EQ(r.message, "tape:  key fed to a step that reads none (feed_screens)");
    EXPECT_EQ(r.con.keys_left(), 0u) << "fails on the last key, the one fed to the step";
  }
}

TEST(KeySteps, AKeyFedBeforeTheScreensStartFails) {
  VirtualConsole con;
  Program p(con);
  EXPECT_THROW(feed_screens(p, 0x0231), Terminated);
  EXPECT_EQ(con.ended()->message, "tape:  re-entry point has no step (step)");
}

}  // namespace
}  // namespace korvalen::testing
