// Runs a key script on the in-memory console and prints every screen the
// script leads to, for the browser tests to hold the page against.
//
//   korvalen_script STEP...
//
// A step is one or more key codes in hex, joined by commas ("0231" or
// "2d78,0231"): the keys of a step go in together, and the screen is taken
// once the program has taken all of them and waits for the next. Prints a
// JSON array: the first screen, then the screen after each step, each as
// {"rows": [25 strings], "cursor": {"row", "col"}, "ended"}, rows as UTF-8
// text with the code page 437 glyphs and blanks for empty cells.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/virtual_console.h"
#include "flow/startup.h"
#include "program/program.h"

namespace {

using korvalen::Screen;

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string snapshot(const korvalen::VirtualConsole& con) {
  const Screen& s = con.screen();
  std::string out = "{\"rows\": [";
  for (int r = 0; r < Screen::Rows; ++r) {
    if (r > 0) out += ", ";
    out += json_string(korvalen::cp437_to_utf8(s.row_text(r)));
  }
  out += "], \"cursor\": {\"row\": " + std::to_string(s.row() + 1) +
         ", \"col\": " + std::to_string(s.col() + 1) + "}, \"ended\": " + (con.ended() ? "true" : "false") +
         "}";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  korvalen::VirtualConsole con;
  // Which keys start a step: the screen before such a key is the one the
  // previous step left.
  std::vector<bool> starts_step;
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    std::size_t pos = 0;
    bool first = true;
    while (pos <= step.size()) {
      const std::size_t comma = step.find(',', pos);
      const std::string hex = step.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      char* end = nullptr;
      const unsigned long key = std::strtoul(hex.c_str(), &end, 16);
      if (hex.empty() || *end != '\0' || key > 0xFFFF) {
        std::fprintf(stderr, "korvalen_script: bad key '%s' in step '%s'\n", hex.c_str(), step.c_str());
        return 2;
      }
      con.push_key(static_cast<uint16_t>(key));
      starts_step.push_back(first);
      first = false;
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }

  std::vector<std::string> screens;
  std::size_t next_key = 0;
  con.on_key = [&](uint16_t) {
    if (starts_step[next_key++]) screens.push_back(snapshot(con));
  };
  auto program = std::make_unique<korvalen::Program>(con);
  korvalen::run_scripted(*program, con);
  screens.push_back(snapshot(con));

  std::string out = "[";
  for (std::size_t i = 0; i < screens.size(); ++i) out += (i > 0 ? ",\n" : "\n") + screens[i];
  out += "\n]\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
