// Answers arbitrary command lines and checks the shape of every answer.
//
// Input format: the arguments (without the program name), each ended by a NUL
// byte; a last argument without its NUL counts too. At most kMaxArgs are taken.
//
// Checked for every command line:
//   - no arguments: no answer (the screens would run);
//   - otherwise the status is 0, 1 or 2;
//   - 2: nothing on standard output, one line on standard error that starts
//     with "korvalen: " and names "korvalen --help";
//   - 1: nothing on standard output, the screen's "tape:" message (one or
//     two lines) on standard error;
//   - 0: nothing on standard error; a split gives five lines, the programme
//     total equals the sum of the first two, and it is the run time given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "doors/cli/command_line.h"

namespace {

constexpr size_t kMaxArgs = 8;

[[noreturn]] void fault(const char* what, const std::vector<std::string>& args, const korvalen::Reply& r) {
  std::fprintf(stderr, "fault: %s\nargs:", what);
  for (const auto& a : args) std::fprintf(stderr, " [%s]", a.c_str());
  std::fprintf(stderr, "\nstatus %d\nout: %s\nerr: %s\n", r.status, r.out.c_str(), r.err.c_str());
  std::abort();
}

size_t count_lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

int minutes_at_end(const std::string& line) {  // "... = 12:34" or "=  1:42"
  const std::string t = line.substr(line.size() - 5);
  const int hours = (t[0] == ' ' ? 0 : t[0] - '0') * 10 + (t[1] - '0');
  return hours * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 0; i < size && args.size() < kMaxArgs; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (!current.empty() && args.size() < kMaxArgs) args.push_back(current);

  const auto reply = korvalen::answer_command_line(args);
  const korvalen::Reply none{};
  if (args.empty()) {
    if (reply) fault("an answer without arguments", args, *reply);
    return 0;
  }
  if (!reply) fault("no answer with arguments", args, none);
  const korvalen::Reply& r = *reply;
  switch (r.status) {
    case korvalen::ExitUsage:
      if (!r.out.empty() || count_lines(r.err) != 1 || r.err.back() != '\n' ||
          r.err.rfind("korvalen: ", 0) != 0 || r.err.find("korvalen --help") == std::string::npos)
        fault("a usage error not one line naming the help", args, r);
      break;
    case korvalen::ExitRefused:
      if (!r.out.empty() || r.err.rfind("tape:  ", 0) != 0 || count_lines(r.err) < 1 ||
          count_lines(r.err) > 2)
        fault("a refusal without the screen's message", args, r);
      break;
    case 0: {
      if (!r.err.empty() || r.out.empty()) fault("an answer with an error", args, r);
      if (args[0] != "--split" && args[0] != "--combination") break;
      std::vector<std::string> lines;
      size_t start = 0;
      for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(r.out.substr(start, nl - start));
      if (lines.size() != 5) fault("a split not five lines", args, r);
      for (const auto& line : lines)
        if (line.size() < 5 || line[line.size() - 3] != ':') fault("a split line without a time", args, r);
      if (minutes_at_end(lines[0]) + minutes_at_end(lines[1]) != minutes_at_end(lines[2]))
        fault("the two times do not add up to the total", args, r);
      const auto t = korvalen::parse_time(args.back());
      if (!t || std::stoi(t->hours) * 60 + std::stoi(t->minutes) != minutes_at_end(lines[2]))
        fault("the total is not the run time given", args, r);
      break;
    }
    default:
      fault("an unknown status", args, r);
  }
  return 0;
}
