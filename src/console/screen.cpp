#include "console/screen.h"

#include <algorithm>
#include <cstring>

namespace korvalen {

Screen::Screen() {
  for (Chars& r : attr_) r.fill(NormalAttr);
  dirty_ = (1u << Rows) - 1;
}

void Screen::store(uint8_t c) {
  uint8_t& cell = ch_[row_][col_];
  if (cell != c) {
    cell = c;
    dirty_ |= 1u << row_;
  }
}

void Screen::line_feed() {
  if (row_ < Rows - 1) {
    ++row_;
    return;
  }
  std::move(ch_.begin() + 1, ch_.end(), ch_.begin());
  std::move(attr_.begin() + 1, attr_.end(), attr_.begin());
  ch_[Rows - 1].fill(0);
  attr_[Rows - 1].fill(attr_[Rows - 2][Cols - 1]);
  dirty_ = (1u << Rows) - 1;
}

void Screen::advance() {
  if (++col_ == Cols) {
    col_ = 0;
    line_feed();
  }
}

void Screen::teletype(uint8_t c) {
  switch (c) {
    case '\r':
      col_ = 0;
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      if (col_ > 0) --col_;
      return;
    case '\t':
      do {
        store(' ');
        advance();
      } while (col_ % 8 != 0);
      return;
    default:
      put_glyph(c);
  }
}

void Screen::put_glyph(uint8_t c) {
  store(c);
  advance();
}

void Screen::put_glyphs(const uint8_t* s, size_t n) {
  while (n > 0) {
    const size_t k = std::min(n, static_cast<size_t>(Cols - col_));
    uint8_t* cell = &ch_[row_][col_];
    const bool changed = std::memcmp(cell, s, k) != 0;
    std::memcpy(cell, s, k);
    if (changed) dirty_ |= 1u << row_;
    s += k;
    n -= k;
    col_ += static_cast<int>(k);
    if (col_ == Cols) {
      col_ = 0;
      line_feed();
    }
  }
}

void Screen::set_cursor(int row, int col) {
  row_ = std::clamp(row, 0, Rows - 1);
  col_ = std::clamp(col, 0, Cols - 1);
}

void Screen::blank(uint8_t attr) {
  for (Chars& r : ch_) r.fill(' ');
  for (Chars& r : attr_) r.fill(attr);
  dirty_ = (1u << Rows) - 1;
}

std::string Screen::row_text(int row) const {
  std::string s(Cols, ' ');
  for (int c = 0; c < Cols; ++c) {
    uint8_t b = ch_[row][c];
    s[c] = b == 0 ? ' ' : static_cast<char>(b);
  }
  return s;
}

std::string Screen::to_string() const {
  std::string s;
  for (int r = 0; r < Rows; ++r) s += row_text(r) + '\n';
  return s;
}

}  // namespace korvalen
