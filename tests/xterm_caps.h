// The capabilities xterm's description gives for everything the terminal
// painter uses: the painter tests and its benchmark work on these, whatever
// terminal descriptions the machine has.
#pragma once

#include "doors/term/terminfo.h"

namespace korvalen {

inline Capabilities xterm_like() {
  return Capabilities(
      {{Cap::cup, "\x1b[%i%p1%d;%p2%dH"},
       {Cap::clear, "\x1b[H\x1b[2J"},
       {Cap::el, "\x1b[K"},
       {Cap::el1, "\x1b[1K"},
       {Cap::ed, "\x1b[J"},
       {Cap::hpa, "\x1b[%i%p1%dG"},
       {Cap::vpa, "\x1b[%i%p1%dd"},
       {Cap::cuf, "\x1b[%p1%dC"},
       {Cap::cub, "\x1b[%p1%dD"},
       {Cap::cud, "\x1b[%p1%dB"},
       {Cap::cuu, "\x1b[%p1%dA"},
       {Cap::cuf1, "\x1b[C"},
       {Cap::cub1, "\b"},
       {Cap::cud1, "\n"},
       {Cap::cuu1, "\x1b[A"},
       {Cap::il, "\x1b[%p1%dL"},
       {Cap::il1, "\x1b[L"},
       {Cap::dl, "\x1b[%p1%dM"},
       {Cap::dl1, "\x1b[M"},
       {Cap::ich, "\x1b[%p1%d@"},
       {Cap::dch, "\x1b[%p1%dP"},
       {Cap::dch1, "\x1b[P"},
       {Cap::smcup, "\x1b[?1049h"},
       {Cap::rmcup, "\x1b[?1049l"},
       {Cap::smkx, "\x1b[?1h\x1b="},
       {Cap::rmkx, "\x1b[?1l\x1b>"},
       {Cap::sgr0, "\x1b[m"}},
      true, true);
}

}  // namespace korvalen
