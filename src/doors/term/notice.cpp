#include "doors/term/notice.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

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

// Each paragraph wrapped on lines of its own, one after another.
std::vector<std::string> layout(std::initializer_list<std::string> paragraphs, size_t cols) {
  std::vector<std::string> out;
  for (const std::string& p : paragraphs) {
    const std::vector<std::string> lines = wrap(p, cols);
    out.insert(out.end(), lines.begin(), lines.end());
  }
  return out;
}

}  // namespace

std::vector<std::string> notice_lines(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return {};
  const std::string need = std::to_string(MinCols) + "x" + std::to_string(MinRows),
                    here = std::to_string(cols) + "x" + std::to_string(rows);
  // Each sentence from its full wording to its shortest.
  const std::string needs[] = {
      "korvalen needs a window of at least " + need + ".", "korvalen needs " + need + ".",
      "Needs " + need + ".", need + "."};
  const std::string escs[] = {"Press Esc to quit.", "Esc quits."};
  const std::string sizes[] = {
      "This one is " + here + "; please make it larger.", "This one is " + here + "."};
  const std::pair<int, int> need_and_esc[] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}};
  // How many of those are tried with the window's size beside them; the
  // shorter ones are for windows too narrow to name it.
  const int with_size = 3;
  const size_t width = static_cast<size_t>(cols), height = static_cast<size_t>(rows);

  // Where it all fits, each sentence on lines of its own.
  std::vector<std::string> lines = layout({needs[0], sizes[0], escs[0]}, width);
  if (lines.size() <= height) return lines;
  // Else the size needed and Esc run together first, and the window's size
  // on the rows left after them, or run on after them; the wordings
  // shortened as far as it takes, while they stay plain words.
  for (int i = 0; i < with_size; ++i) {
    const std::string first = needs[need_and_esc[i].first] + " " + escs[need_and_esc[i].second];
    for (const std::string& s : sizes) {
      for (const auto& candidate : {layout({first, s}, width), layout({first + " " + s}, width)})
        if (candidate.size() <= height) return candidate;
    }
  }
  // Else without it, as short as it takes.
  for (const auto& [n, e] : need_and_esc) {
    lines = layout({needs[n] + " " + escs[e]}, width);
    if (lines.size() <= height) return lines;
  }
  lines.resize(height);
  return lines;
}

}  // namespace korvalen
