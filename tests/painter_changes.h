// Random changes of every sort the program's screens make, for the
// painter's tests and its fuzz target: `pick(n)` gives a number below n.
#pragma once

#include <string>

#include "console/screen.h"

namespace korvalen {

inline void text_at(Screen& s, int row, int col, const std::string& text) {
  s.set_cursor(row, col);
  for (char ch : text) s.put_glyph(static_cast<uint8_t>(ch));
}

// Texts written, rows blanked, blocks of rows moved up or down, the whole
// screen blanked, odd bytes, the end of a row moved along it; then the
// cursor anywhere, row 25 included.
template <class Pick>
void random_change(Screen& s, Pick&& pick) {
  const int n = 1 + pick(4);
  for (int k = 0; k < n; ++k) {
    switch (pick(8)) {
      case 0:
      case 1: {
        std::string t(static_cast<size_t>(1 + pick(40)), ' ');
        for (char& ch : t) ch = static_cast<char>(pick(5) == 0 ? ' ' : 'a' + pick(3));
        text_at(s, pick(25), pick(80), t);
        break;
      }
      case 2:
        text_at(s, pick(25), 0, std::string(80, pick(2) ? ' ' : '='));
        break;
      case 3: {  // a block of rows moved, blank rows where it was
        const int from = pick(20), to = pick(20), len = 1 + pick(6);
        const Screen copy = s;
        for (int r = from; r < from + len; ++r) text_at(s, r, 0, std::string(80, ' '));
        for (int r = 0; r < len && to + r < 25; ++r)
          for (int c = 0; c < 80; ++c) {
            s.set_cursor(to + r, c);
            s.put_glyph(copy.ch(from + r, c));
          }
        break;
      }
      case 4:
        if (pick(10) == 0) s.blank(Screen::NormalAttr);
        break;
      case 5:
        text_at(s, pick(25), pick(80), std::string(1, static_cast<char>(pick(256))));
        break;
      case 6:
        break;
      case 7: {  // the end of a row moved left or right from a column on
        const int r = pick(25), at = pick(60), by = pick(2) ? 1 + pick(20) : -1 - pick(20);
        std::string row(80, ' ');
        for (int c = 0; c < 80; ++c) row[c] = static_cast<char>(s.ch(r, c) ? s.ch(r, c) : ' ');
        std::string moved = row.substr(0, static_cast<size_t>(at));
        if (by < 0)
          moved += row.substr(static_cast<size_t>(std::min(80, at - by))) + std::string(80, ' ');
        else
          moved += std::string(static_cast<size_t>(by), ' ') + row.substr(static_cast<size_t>(at));
        text_at(s, r, 0, moved.substr(0, 80));
        break;
      }
    }
  }
  s.set_cursor(pick(4) == 0 ? 24 : pick(25), pick(80));
}

}  // namespace korvalen
