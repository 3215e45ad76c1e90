// CPU cost of korvalen's own work on the in-memory console: a whole typical
// run, one keystroke, each screen builder and the split calculation over the
// whole input range. The terminal side (start-up, bytes sent, latency) is
// measured by term_measure.py next to this file.
//
// Every benchmark first checks that it exercises what it claims (the run ends
// on the results screen, a builder draws the screen the flow drew, the split
// fills the cassette) and reports an error instead of a figure when not.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/virtual_console.h"
#include "doors/term/painter.h"
#include "flow/flow.h"
#include "flow/startup.h"
#include "forms/forms.h"
#include "plan/plan.h"
#include "program/program.h"
#include "xterm_caps.h"

namespace {

using namespace korvalen;
namespace k = korvalen::keys;

// A program on the in-memory console. The program keeps a reference to the
// console, so the pair stays where it was made.
struct Session {
  VirtualConsole con;
  Program p{con};
  bool ended = false;
  int status = -1;

  // Runs from the start over the scripted keys; returns when the program
  // waits for a key the script does not have, or has ended.
  void go() {
    if (const std::optional<int> s = run_scripted(p, con)) {
      status = *s;
      ended = true;
    }
  }
  std::string row(int r) const { return con.screen().row_text(r - 1); }
  bool shows(const std::string& text) const {
    return con.screen().to_string().find(text) != std::string::npos;
  }
};

// Keys as the in-memory console takes them: characters as typed, '\t' Tab,
// '\r' Enter.
void script(VirtualConsole& con, const std::string& keys) {
  for (char c : keys) {
    if (c == '\t')
      con.push_key(k::Tab);
    else
      con.type(std::string(1, c));
  }
}

// The typical run: device "1", user picks "2", combination "9", programme
// 2 hours 45 minutes, then Esc on the results.
// clang-format off
constexpr const char* kTypicalKeys = "129" "2\t45\r";
// clang-format on

void BM_TypicalRun(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) {
    auto s = std::make_unique<Session>();
    script(s->con, kTypicalKeys);
    s->con.push_key(k::Esc);
    s->go();
    if (!s->ended || s->status != 0 || s->con.keys_left() != 0 || s->p.TAPE_WHICH_SCRN != 'e' ||
        s->p.PROGRAM != 165 || s->p.SHORTER_MINS_REC + s->p.LONGER_MINS_REC != 165) {
      state.SkipWithError("the typical run did not end normally from the results screen");
      break;
    }
    benchmark::DoNotOptimize(s->p.SHORTER_MINS_REC);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypicalRun);

// One keystroke on screen d, fed to the program as a door feeds it. The keys
// cycle digit, Tab, digit, Tab, which brings the form back to where it started.
void BM_KeystrokeOnScreenD(benchmark::State& state) {
  Session s;
  script(s.con, "129");
  s.go();
  if (s.ended || s.p.TAPE_WHICH_SCRN != 'd' || !s.shows("the total run time of the program")) {
    state.SkipWithError("could not reach screen d");
    return;
  }
  const uint16_t start_cursor = s.con.cursor();
  const uint16_t cycle[4] = {key_for_char('7'), k::Tab, key_for_char('8'), k::Tab};
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    feed_key(s.p, cycle[i++ & 3]);
    benchmark::DoNotOptimize(s.p.TAPE_CURR_CURSPOS);
  }
  // Stop on a whole cycle so the form is back at its first field.
  while ((i & 3) != 0) {
    feed_key(s.p, cycle[i++ & 3]);
  }
  if (s.p.TAPE_NXT_JMP != Entry::None || s.con.cursor() != start_cursor || s.row(6).substr(18, 1) != "7" ||
      s.row(6).substr(31, 1) != "8") {
    state.SkipWithError("the keys did not edit the fields of screen d");
    return;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeOnScreenD);

// A builder run again on the program the flow left on that screen must draw
// exactly what the flow drew.
void BM_Draw(
    benchmark::State& state, const std::string& keys, Routine builder, char letter,
    const std::string& marker) {
  Session s;
  script(s.con, keys);
  s.go();
  if (s.ended || s.p.TAPE_WHICH_SCRN != static_cast<uint8_t>(letter) || !s.shows(marker)) {
    state.SkipWithError("could not reach the screen");
    return;
  }
  const std::string drawn = s.con.screen().to_string();
  const uint16_t cursor = s.con.cursor();
  try {
    for ([[maybe_unused]] auto _ : state) {
      builder(s.p);
      benchmark::DoNotOptimize(s.con.screen());
    }
  } catch (const Terminated& t) {
    state.SkipWithError(("the builder ended the program: " + t.message).c_str());
    return;
  }
  if (s.con.screen().to_string() != drawn || s.con.cursor() != cursor) {
    state.SkipWithError("the builder drew something other than the screen the flow drew");
    return;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Draw, j_TAPEBLDJ, "", TAPEBLDJ, 'j', "i will record on a ...");
BENCHMARK_CAPTURE(BM_Draw, z_TAPEBLDZ, "1", TAPEBLDZ, 'z', "2 -- user will pick recording speeds");
BENCHMARK_CAPTURE(BM_Draw, a_TAPEBLDA, "12", TAPEBLDA, 'a', "enter number (0-9):");
BENCHMARK_CAPTURE(BM_Draw, b_TAPEBLDB, "123", TAPEBLDB, 'b', "at the SHORTER speed");
// clang-format off
BENCHMARK_CAPTURE(BM_Draw, c_TAPEBLDC, "123" "1\t40\r", TAPEBLDC, 'c', "maximum recording time =  1:40");
BENCHMARK_CAPTURE(BM_Draw, d_TAPEBLDD, "123" "1\t40\r" "4\t10\r", TAPEBLDD, 'd', "maximum recording time =  4:10");
BENCHMARK_CAPTURE(BM_Draw, e_TAPEBLDE, kTypicalKeys, TAPEBLDE, 'e', "program total recording time =  2:45");
BENCHMARK_CAPTURE(BM_Draw, e_DISP_SCRN_E, kTypicalKeys, DISP_SCRN_E, 'e', "program total recording time =  2:45");
// clang-format on

// The input range: every maximum and programme time a field pair can hold,
// 00:01 to 99:59, in minutes.
constexpr uint16_t kMinMinutes = 1;
constexpr uint16_t kMaxMinutes = 99 * 60 + 59;

std::vector<uint16_t> grid(int step) {
  std::vector<uint16_t> g;
  for (int m = kMinMinutes; m <= kMaxMinutes; m += step) g.push_back(static_cast<uint16_t>(m));
  if (g.back() != kMaxMinutes) g.push_back(kMaxMinutes);
  return g;
}

// What the split must do: the programme fits on the cassette (shorter/sm +
// longer/lm <= 1) and one more minute at the shorter speed would not fit, so
// the cassette is used to its end.
bool split_fills_the_cassette(uint32_t sm, uint32_t pt, uint32_t lm, uint32_t shorter, uint32_t longer) {
  if (shorter + longer != pt || shorter > pt) return false;
  const bool fits = shorter * lm + longer * sm <= sm * lm;
  const bool one_more_overflows = shorter == pt || (shorter + 1) * lm + (longer - 1) * sm > sm * lm;
  return fits && one_more_overflows;
}

// TAPE_CALC_SHRTLONG for every shorter maximum sm < programme pt <= longer
// maximum lm on a grid of state.range(0) minutes over the whole range.
void BM_SplitOverRange(benchmark::State& state) {
  const std::vector<uint16_t> g = grid(static_cast<int>(state.range(0)));
  Session s;
  Program& p = s.p;
  auto each = [&](auto&& use) {
    for (size_t a = 0; a < g.size(); ++a)
      for (size_t b = a + 1; b < g.size(); ++b)
        for (size_t c = b; c < g.size(); ++c) {
          p.SHORTER = g[a];
          p.PROGRAM = g[b];
          p.LONGER = g[c];
          TAPE_CALC_SHRTLONG(p);
          use();
        }
  };
  uint64_t cases = 0;
  bool ok = true;
  each([&] {
    ++cases;
    ok =
        ok && split_fills_the_cassette(p.SHORTER, p.PROGRAM, p.LONGER, p.SHORTER_MINS_REC, p.LONGER_MINS_REC);
  });
  if (!ok) {
    state.SkipWithError("a split does not fill the cassette");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    uint64_t sum = 0;
    each([&] { sum += p.SHORTER_MINS_REC; });
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cases"] = static_cast<double>(cases);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cases));
}
BENCHMARK(BM_SplitOverRange)->Arg(50)->Unit(benchmark::kMillisecond);

// The results screen's whole calculation, from the typed digits to the
// hh:mm texts: TAPE_ASC2HEX, TAPE_CALC_TOTMIN, TAPE_CALC_SHRTLONG, TAPE_HHMM.
void put_time(uint8_t* hours, uint8_t* minutes, uint16_t m) {
  hours[0] = static_cast<uint8_t>('0' + m / 600);
  hours[1] = static_cast<uint8_t>('0' + m / 60 % 10);
  minutes[0] = static_cast<uint8_t>('0' + m % 60 / 10);
  minutes[1] = static_cast<uint8_t>('0' + m % 10);
}
uint16_t read_time(const uint8_t* hours, const uint8_t* minutes) {
  return static_cast<uint16_t>(
      ((hours[0] - '0') * 10 + hours[1] - '0') * 60 + (minutes[0] - '0') * 10 + minutes[1] - '0');
}

void BM_CalculationChainOverRange(benchmark::State& state) {
  const std::vector<uint16_t> g = grid(static_cast<int>(state.range(0)));
  Session s;
  Program& p = s.p;
  Texts& t = p.texts;
  auto each = [&](auto&& use) {
    for (size_t a = 0; a < g.size(); ++a)
      for (size_t b = a + 1; b < g.size(); ++b)
        for (size_t c = b; c < g.size(); ++c) {
          put_time(p.plan.TAPESBDA_HRS_D, p.plan.TAPESBDA_MINS_D, g[a]);
          put_time(p.plan.TAPESDDA_HRS_D, p.plan.TAPESDDA_MINS_D, g[b]);
          put_time(p.plan.TAPESCDA_HRS_D, p.plan.TAPESCDA_MINS_D, g[c]);
          TAPE_ASC2HEX(p);
          TAPE_CALC_TOTMIN(p);
          TAPE_CALC_SHRTLONG(p);
          TAPE_HHMM(p);
          use(a, b, c);
        }
  };
  uint64_t cases = 0;
  bool ok = true;
  each([&](size_t a, size_t b, size_t c) {
    ++cases;
    const uint16_t shorter = read_time(t.results.at(t.SEFA_SHORTER_HRS), t.results.at(t.SEFA_SHORTER_MINS));
    const uint16_t longer = read_time(t.results.at(t.SEFA_LONGER_HRS), t.results.at(t.SEFA_LONGER_MINS));
    const uint16_t programme = read_time(t.results.at(t.SEFA_PROGOLD_HRS), t.results.at(t.SEFA_PROGOLD_MINS));
    ok = ok && programme == g[b] && split_fills_the_cassette(g[a], g[b], g[c], shorter, longer);
  });
  if (!ok) {
    state.SkipWithError("the results texts do not show a split that fills the cassette");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    each([&](size_t, size_t, size_t) { benchmark::DoNotOptimize(t.results.text()); });
  }
  state.counters["cases"] = static_cast<double>(cases);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cases));
}
BENCHMARK(BM_CalculationChainOverRange)->Arg(150)->Unit(benchmark::kMillisecond);

// The bytes of a screen change and of the change back, as the terminal
// console works them out (a terminal with every shortcut the painter knows,
// as xterm's description gives them). Each iteration paints both.
void BM_PaintChange(benchmark::State& state, const char* from_keys, const char* to_keys) {
  Session from, to;
  script(from.con, from_keys);
  from.go();
  script(to.con, to_keys);
  to.go();
  const Screen& a = from.con.screen();
  const Screen& b = to.con.screen();
  Painter painter(xterm_like(), true);
  painter.set_size(Screen::Rows, Screen::Cols);
  std::string out;
  painter.paint(a, out);
  out.clear();
  painter.paint(b, out);
  const size_t there = out.size();
  out.clear();
  painter.paint(b, out);
  if (there == 0 || a.to_string() == b.to_string() || !out.empty()) {
    state.SkipWithError("the change sent nothing, or painting it again sent something");
    return;
  }
  size_t back = 0;
  for ([[maybe_unused]] auto _ : state) {
    out.clear();
    painter.paint(a, out);
    back = out.size();
    out.clear();
    painter.paint(b, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_there"] = static_cast<double>(there);
  state.counters["bytes_back"] = static_cast<double>(back);
}
// a and b, both ways (F7 on b and "3" on a); d and e (Enter on d, F7 on e).
BENCHMARK_CAPTURE(BM_PaintChange, a_and_b, "12", "123");
BENCHMARK_CAPTURE(
    BM_PaintChange, d_and_e,
    "123"
    "1\t40\r"
    "4\t10\r",
    "123"
    "1\t40\r"
    "4\t10\r"
    "2\t45\r");
BENCHMARK_CAPTURE(BM_PaintChange, j_and_z, "", "1");

}  // namespace

BENCHMARK_MAIN();
