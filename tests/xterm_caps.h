// The control strings xterm's description gives for everything the
// terminal painter uses: the painter tests and its benchmark work on these,
// whatever terminal descriptions the machine has.
#pragma once

#include "console/term/painter.h"

namespace korvalen {

inline TerminalCaps xterm_like() {
  TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.clear = "\x1b[H\x1b[2J";
  c.el = "\x1b[K";
  c.el1 = "\x1b[1K";
  c.ed = "\x1b[J";
  c.ech = "\x1b[%p1%dX";
  c.rep = "%p1%c\x1b[%p2%{1}%-%db";
  c.hpa = "\x1b[%i%p1%dG";
  c.vpa = "\x1b[%i%p1%dd";
  c.cuf = "\x1b[%p1%dC";
  c.cub = "\x1b[%p1%dD";
  c.cud = "\x1b[%p1%dB";
  c.cuu = "\x1b[%p1%dA";
  c.cuf1 = "\x1b[C";
  c.cub1 = "\b";
  c.cud1 = "\n";
  c.cuu1 = "\x1b[A";
  c.il = "\x1b[%p1%dL";
  c.il1 = "\x1b[L";
  c.dl = "\x1b[%p1%dM";
  c.dl1 = "\x1b[M";
  c.ich = "\x1b[%p1%d@";
  c.dch = "\x1b[%p1%dP";
  c.dch1 = "\x1b[P";
  c.smcup = "\x1b[?1049h";
  c.rmcup = "\x1b[?1049l";
  c.smkx = "\x1b[?1h\x1b=";
  c.rmkx = "\x1b[?1l\x1b>";
  c.sgr0 = "\x1b[m";
  c.am = true;
  c.xenl = true;
  return c;
}

}  // namespace korvalen
