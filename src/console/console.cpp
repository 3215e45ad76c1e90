#include "console/console.h"

namespace korvalen {

void Console::write_string(const uint8_t* text) {
  // Runs of bytes that only land in cells go in at once; the rest act.
  const uint8_t* p = text;
  while (*p != '$') {
    const uint8_t* q = p;
    while (*q != '$' && *q != '\r' && *q != '\n' && *q != '\b' && *q != '\t') ++q;
    if (q == p) {
      screen_.teletype(*p++);
      continue;
    }
    screen_.put_glyphs(p, static_cast<size_t>(q - p));
    p = q;
  }
}

}  // namespace korvalen
