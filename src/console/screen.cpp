#include "console/screen.h"

#include <algorithm>

namespace korvalen {

Screen::Screen() { dirty_ = (1u << Rows) - 1; }

void Screen::store(uint8_t c) {
  Cell& cell = cells_[row_][col_];
  if (cell.ch != c) {
    cell.ch = c;
    dirty_ |= 1u << row_;
  }
}

void Screen::line_feed() {
  if (row_ < Rows - 1) {
    ++row_;
    return;
  }
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_[Rows - 1].fill(Cell{0, cells_[Rows - 2][Cols - 1].attr});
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

void Screen::set_cursor(int row, int col) {
  row_ = std::clamp(row, 0, Rows - 1);
  col_ = std::clamp(col, 0, Cols - 1);
}

void Screen::blank(uint8_t attr) {
  for (auto& r : cells_) r.fill(Cell{' ', attr});
  dirty_ = (1u << Rows) - 1;
}

std::string Screen::row_text(int row) const {
  std::string s(Cols, ' ');
  for (int c = 0; c < Cols; ++c) {
    uint8_t b = cells_[row][c].ch;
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
