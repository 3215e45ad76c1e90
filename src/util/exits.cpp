#include "util/exits.h"

#include <string>

namespace korvalen {

namespace {
// What the person reads on standard error once the terminal is given back:
// the message without its line breaks.
std::string plain(const char* message) {
  std::string s;
  for (const char* p = message; *p != '$'; ++p)
    if (*p != '\r' && *p != '\n') s += *p;
  return s;
}
}  // namespace

void TAPEZFFE(Console& con, const char* message) {
  con.write_string(message);
  con.terminate(ExitFatal, plain(message));
}

void TAPEZFFF(Console& con) { con.terminate(ExitFatal); }

}  // namespace korvalen
