#include "console/console.h"

#include <array>

namespace korvalen {

namespace {

// The bytes that end a run of text: the end mark, and the controls that act
// rather than land in a cell.
constexpr std::array<bool, 256> Stops = [] {
  std::array<bool, 256> s{};
  for (uint8_t c : {'$', '\r', '\n', '\b', '\t'}) s[c] = true;
  return s;
}();

}  // namespace

void Console::write_string(const uint8_t* text) {
  // Runs of bytes that only land in cells go in at once; the rest act.
  const uint8_t* p = text;
  while (*p != '$') {
    const uint8_t* q = p;
    while (!Stops[*q]) ++q;
    if (q == p) {
      screen_.teletype(*p++);
      continue;
    }
    screen_.put_glyphs(p, static_cast<size_t>(q - p));
    p = q;
  }
}

}  // namespace korvalen
