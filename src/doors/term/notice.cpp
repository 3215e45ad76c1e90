#include "doors/term/notice.h"

#include <algorithm>
#include <cstdio>

#include "doors/term/painter.h"

namespace korvalen {

namespace {

// A sentence in lines of at most `cols`, broken at blanks where it can be.
std::vector<std::string> wrap(const std::string& text, size_t cols) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t take = std::min(text.size() - p, cols);
    if (p + take < text.size()) {
      size_t blank = take;
      while (blank > 0 && text[p + blank] != ' ') --blank;
      if (blank > 0) take = blank;
    }
    lines.push_back(text.substr(p, take));
    p += take;
    while (p < text.size() && text[p] == ' ') ++p;
  }
  return lines;
}

}  // namespace

std::vector<std::string> notice_lines(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return {};
  char needed[80], this_one[80];
  std::snprintf(
      needed, sizeof needed, "korvalen needs a window of at least %dx%d.", Painter::MinCols,
      Painter::MinRows);
  std::snprintf(this_one, sizeof this_one, "This one is %dx%d; please make it larger.", cols, rows);
  const size_t width = static_cast<size_t>(cols);
  const std::vector<std::string> first = wrap(needed, width), second = wrap(this_one, width),
                                 esc = wrap("Press Esc to quit.", width);
  size_t left = static_cast<size_t>(rows);
  // The end of the first sentence names the size; then Esc, then the rest.
  const size_t n_first = std::min(first.size(), left);
  left -= n_first;
  const size_t n_esc = std::min(esc.size(), left);
  left -= n_esc;
  const size_t n_second = std::min(second.size(), left);
  std::vector<std::string> out(first.end() - static_cast<std::ptrdiff_t>(n_first), first.end());
  out.insert(out.end(), second.begin(), second.begin() + static_cast<std::ptrdiff_t>(n_second));
  out.insert(out.end(), esc.begin(), esc.begin() + static_cast<std::ptrdiff_t>(n_esc));
  return out;
}

}  // namespace korvalen
