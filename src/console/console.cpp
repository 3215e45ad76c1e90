#include "console/console.h"

namespace korvalen {

void Console::write_string(const uint8_t* text) {
  for (const uint8_t* p = text; *p != '$'; ++p) screen_.teletype(*p);
}

}  // namespace korvalen
