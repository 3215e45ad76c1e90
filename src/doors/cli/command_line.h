// The command line: --help, --version and the one-shot split. Without
// arguments the screens run and none of this is used; with arguments the
// terminal is never touched, so it works through pipes and files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

constexpr int ExitRefused = 1;  // a plan the screens would refuse
constexpr int ExitUsage = 2;    // arguments that make no sense

// What the program writes and returns for one command line.
struct Reply {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

// A time as the user gave it: the hours' one or two digits and the minutes'
// two, to be typed into a screen's hours and minutes fields.
struct TypedTime {
  std::string hours;
  std::string minutes;
};

// "korvalen 16": the name and release the banner shows, and for a
// development build "korvalen 16 (development build, commit 0123abc)".
std::string version_text();
std::string_view help_text();

// H:MM or HH:MM, digits only; any minutes value is accepted here and left
// to the screen's own check.
std::optional<TypedTime> parse_time(std::string_view text);

// The split through the screens, run on an in-memory console: the other-device
// path for two maxima, the user-picks path for one of the fixed combinations.
// Either the results screen's lines, or the refusing screen's message.
Reply split_through_screens(const TypedTime& shorter, const TypedTime& longer, const TypedTime& run_time);
Reply combination_through_screens(char digit, const TypedTime& run_time);

// The reply for these arguments (argv without the program name), or nothing
// when there are none and the screens should run.
std::optional<Reply> answer_command_line(const std::vector<std::string>& args);

// The command line's way in: the reply for argv written to standard output
// and error, and its exit status; nothing when there are no arguments.
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace korvalen
