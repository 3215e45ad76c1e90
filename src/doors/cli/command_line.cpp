#include "doors/cli/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console/virtual_console.h"
#include "flow/startup.h"
#include "plan/plan_data.h"
#include "program/program.h"

#include "doors/cli/build_id.h"

#ifndef KORVALEN_RELEASE
#error "the build states the release (KORVALEN_RELEASE)"
#endif

namespace korvalen {

namespace {

constexpr std::string_view HELP =
    "korvalen: how many minutes to record at each of two speeds, so that one\n"
    "programme is recorded whole and fills one cassette to its end.\n"
    "\n"
    "Usage:\n"
    "  korvalen                                the full-screen calculator\n"
    "  korvalen --split SHORTER LONGER RUNTIME the split for two maximum recording\n"
    "                                          times and a programme's run time\n"
    "  korvalen --combination N RUNTIME        the split for combination N of the\n"
    "                                          combination screen (0-2, 4-9)\n"
    "  korvalen -h, --help                     this text\n"
    "  korvalen -V, --version                  the release\n"
    "\n"
    "Times are H:MM or HH:MM (hours 0-99, minutes 00-59). Combinations: 0-2\n"
    "optimal, 4-6 standard, 7-9 exact, each as SP & LP, LP & SLP, SP & SLP.\n"
    "The split prints the results screen's lines; a plan the screens refuse is\n"
    "refused with the screen's message (exit status 1), and --split names a\n"
    "time whose minutes are above 59.\n"
    "\n"
    "Keys on the screens: digits choose or type, Tab and Shift-Tab move between\n"
    "fields, Enter checks and goes on, F1 help, F7 previous screen (on the\n"
    "results: do another), F6 change speeds, F2 start over, Esc exit.\n"
    "\n"
    "More in the manual page: man korvalen\n";

// A usage error: one line naming the problem and where to read more.
Reply usage(const std::string& problem) {
  return {ExitUsage, "", "korvalen: " + problem + " (see korvalen --help)\n"};
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Keys for one screen, typed when that screen waits for its first key.
struct Stage {
  uint8_t screen;  // the screen letter it expects
  std::string keys;
  // The time typed there and the operand it came from, for a refusal of its
  // minutes: the screen's message does not say which time it refused.
  const TypedTime* time = nullptr;
  std::string_view name = {};
};

// The keys of a stage arrived on another screen: the one before refused.
struct StoppedEarly {};

std::string time_keys(const TypedTime& t) { return t.hours + "\t" + t.minutes + "\r"; }

// Types every stage's keys, and makes each stage, when its first key is read,
// check that its screen is the one waiting: `reached` counts the stages that
// found their screen.
void watch_stages(VirtualConsole& con, const Program& p, const std::vector<Stage>& stages, size_t& reached) {
  std::vector<uint32_t> starts;
  uint32_t typed = 0;
  for (const auto& s : stages) {
    starts.push_back(typed);
    con.type(s.keys);
    typed += static_cast<uint32_t>(s.keys.size());
  }
  con.on_key = [&con, &p, &stages, &reached, starts](uint16_t) {
    if (reached < stages.size() && con.key_reads() - 1 == starts[reached]) {
      if (p.TAPE_WHICH_SCRN != stages[reached].screen) throw StoppedEarly{};
      ++reached;
    }
  };
}

// The program ended by itself: nothing in a script ends it, so only an
// internal check could have.
Reply ended_early(int status, const VirtualConsole& con) {
  const auto& ended = con.ended();
  return {
      status == 0 ? ExitRefused : status, "",
      "korvalen: " + (ended && !ended->message.empty() ? ended->message : "ended early") + "\n"};
}

// Every text row of the results below the key line but the separator, in
// screen order.
Reply results(const Screen& screen) {
  Reply r;
  for (int row = 2; row < Screen::Rows; ++row) {
    std::string line = trim(screen.row_text(row));
    if (line.empty() || line.find_first_not_of('=') == std::string::npos) continue;
    r.out += line + "\n";
  }
  return r;
}

// The error line, which is two rows from TAPE_ERRROW (counted from 1).
std::string error_lines(const Screen& screen, int error_row) {
  std::string lines;
  if (error_row == 0) return lines;
  for (int row = error_row - 1; row <= error_row && row < Screen::Rows; ++row) {
    std::string line = screen.row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines += line + "\n";
  }
  return lines;
}

// The refusing screen's message; `refused` is the stage whose keys were typed
// last, when one was, as its screen refused them.
Reply refusal(const Program& p, const Screen& screen, const Stage* refused) {
  Reply r{ExitRefused, "", error_lines(screen, p.TAPE_ERRROW)};
  if (r.err.empty()) r.err = "korvalen: the plan was not taken\n";
  if (refused != nullptr && refused->time != nullptr && std::stoi(refused->time->minutes) > 59)
    r.err += "korvalen: " + std::string(refused->name) + " " + refused->time->hours + ":" +
             refused->time->minutes + " refused: minutes are 00-59\n";
  return r;
}

// Runs the program over the stages and reads the answer off its screen: the
// results rows when it reached the results, else the error line of the
// screen it stopped on.
Reply run_stages(const std::vector<Stage>& stages) {
  VirtualConsole con;
  auto p = std::make_unique<Program>(con);
  size_t reached = 0;
  watch_stages(con, *p, stages, reached);
  try {
    if (const std::optional<int> status = run_scripted(*p, con)) return ended_early(*status, con);
  } catch (const StoppedEarly&) {
  }
  if (p->TAPE_WHICH_SCRN == 'e') return results(con.screen());
  return refusal(*p, con.screen(), reached > 0 ? &stages[reached - 1] : nullptr);
}

const Combination* fixed_combination(char digit) {
  const Combination* c = find_combination(static_cast<uint8_t>(digit));
  // The one that leads to the maxima screens is the free pair of --split.
  return c != nullptr && c->JMPF == Entry::TAPEQ000 ? c : nullptr;
}

// An argument as a message shows it: on one line, control codes escaped.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (unsigned char c : s) {
    if (c == '\n') {
      q += "\\n";
    } else if (c == '\t') {
      q += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      constexpr char hex[] = "0123456789abcdef";
      q += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "'";
}

using Operands = std::vector<std::string>;

// The usage error for `given` operands of the `names` needed: all of them
// named, then those missing.
Reply too_few(const std::string& option, size_t given, const std::vector<std::string_view>& names) {
  std::string all, missing;
  for (size_t i = 0; i < names.size(); ++i) {
    (all += all.empty() ? "" : " ") += names[i];
    if (i >= given) (missing += missing.empty() ? "" : " ") += names[i];
  }
  return usage(option + " needs " + all + "; missing " + missing);
}

// A usage error where there are fewer or more operands than `names`, which
// are named as --help shows them.
std::optional<Reply> wrong_count(
    const std::string& option, const Operands& operands, const std::vector<std::string_view>& names) {
  if (operands.size() < names.size()) return too_few(option, operands.size(), names);
  if (operands.size() > names.size())
    return usage("unexpected argument " + quoted(operands[names.size()]) + " after " + option);
  return std::nullopt;
}

// Reads the operand `name` into `t`, or gives the usage error for it.
std::optional<Reply> read_time(const std::string& operand, std::string_view name, TypedTime& t) {
  auto parsed = parse_time(operand);
  if (!parsed)
    return usage("malformed time " + quoted(operand) + " for " + std::string(name) + "; write H:MM or HH:MM");
  t = *parsed;
  return std::nullopt;
}

// Each option's answer, its operands counted and read in their order.

Reply answer_help(const std::string& option, const Operands& operands) {
  if (auto bad = wrong_count(option, operands, {})) return *bad;
  return {0, std::string(HELP), ""};
}

Reply answer_version(const std::string& option, const Operands& operands) {
  if (auto bad = wrong_count(option, operands, {})) return *bad;
  return {0, version_text() + "\n", ""};
}

Reply answer_split(const std::string& option, const Operands& operands) {
  if (auto bad = wrong_count(option, operands, {"SHORTER", "LONGER", "RUNTIME"})) return *bad;
  TypedTime shorter, longer, run_time;
  if (auto bad = read_time(operands[0], "SHORTER", shorter)) return *bad;
  if (auto bad = read_time(operands[1], "LONGER", longer)) return *bad;
  if (auto bad = read_time(operands[2], "RUNTIME", run_time)) return *bad;
  return split_through_screens(shorter, longer, run_time);
}

Reply answer_combination(const std::string& option, const Operands& operands) {
  if (auto bad = wrong_count(option, operands, {"N", "RUNTIME"})) return *bad;
  const std::string& n = operands[0];
  if (n.size() != 1 || find_combination(static_cast<uint8_t>(n[0])) == nullptr)
    return usage("no combination " + quoted(n) + "; N is one of 0-2, 4-9");
  if (fixed_combination(n[0]) == nullptr)
    return usage("combination " + n + " is other speeds; give both maxima with --split");
  TypedTime run_time;
  if (auto bad = read_time(operands[1], "RUNTIME", run_time)) return *bad;
  return combination_through_screens(n[0], run_time);
}

struct Action {
  std::string_view name;
  std::string_view short_name;  // empty: none
  Reply (*answer)(const std::string& option, const Operands& operands);
  bool named(const std::string& option) const {
    return option == name || (!short_name.empty() && option == short_name);
  }
};

// clang-format off
constexpr Action ACTIONS[] = {
    {"--help",        "-h", answer_help},
    {"--version",     "-V", answer_version},
    {"--split",       "",   answer_split},
    {"--combination", "",   answer_combination},
};
// clang-format on

}  // namespace

std::string version_text() {
  std::string text = "korvalen " KORVALEN_RELEASE;
  if (const std::string_view build = KORVALEN_BUILD; !build.empty()) {
    text.append(" (").append(build).append(")");
  }
  return text;
}
std::string_view help_text() { return HELP; }

std::optional<TypedTime> parse_time(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3)
    return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != colon && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  return TypedTime{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

Reply split_through_screens(const TypedTime& shorter, const TypedTime& longer, const TypedTime& run_time) {
  return run_stages(
      {{'j', "3"},
       {'b', time_keys(shorter), &shorter, "SHORTER"},
       {'c', time_keys(longer), &longer, "LONGER"},
       {'d', time_keys(run_time), &run_time, "RUNTIME"}});
}

Reply combination_through_screens(char digit, const TypedTime& run_time) {
  return run_stages({{'j', "1"}, {'z', "2"}, {'a', std::string(1, digit)}, {'d', time_keys(run_time)}});
}

std::optional<Reply> answer_command_line(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::string& option = args[0];
  const Operands operands(args.begin() + 1, args.end());
  for (const Action& action : ACTIONS)
    if (action.named(option)) return action.answer(option, operands);
  if (option.size() > 1 && option[0] == '-') return usage("unknown option " + quoted(option));
  return usage("unexpected argument " + quoted(option));
}

std::optional<int> run_command_line(int argc, char** argv) {
  const std::optional<Reply> reply = answer_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!reply) return std::nullopt;
  std::fputs(reply->out.c_str(), stdout);
  std::fputs(reply->err.c_str(), stderr);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "korvalen: cannot write standard output: %s\n", std::strerror(errno));
    return ExitUsage;
  }
  return reply->status;
}

}  // namespace korvalen
