// An emulator the painter's authors did not write judges what it sends:
// libvterm, fed every update, must show the model's view and cursor.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"

namespace korvalen {

class Judge {
 public:
  Judge(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Judge() { vterm_free(vt_); }
  Judge(const Judge&) = delete;
  Judge& operator=(const Judge&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int cols) {
    rows_ = rows, cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }
  char32_t at(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }
  int row() const { return cursor().row; }
  int col() const { return cursor().col; }
  std::string text(int row) const {
    std::string out;
    for (int c = 0; c < cols_; ++c) out += static_cast<char>(at(row, c) < 0x80 ? at(row, c) : '?');
    return out;
  }

  // Where the terminal does not show the model's view (the 24 rows that
  // follow the cursor where the window has 24), blanks around it and the
  // cursor in place; empty where it does. corner: whether the window's
  // bottom-right cell counts (not where writing it would scroll).
  std::string differs(const Screen& s, bool corner = true) const {
    const int view = std::min(rows_, static_cast<int>(Screen::Rows));
    const int top = view < Screen::Rows && s.row() == Screen::Rows - 1 ? 1 : 0;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) {
        if (!corner && r == rows_ - 1 && c == cols_ - 1) continue;
        const char32_t want = r < view && c < Screen::Cols ? cp437_glyph(s.ch(r + top, c)) : U' ';
        if (at(r, c) != want)
          return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": shows U+" +
                 std::to_string(at(r, c)) + ", the model U+" + std::to_string(want) + "; the row shows \"" +
                 text(r) + "\"";
      }
    if (row() != s.row() - top || col() != s.col())
      return "the cursor at " + std::to_string(row() + 1) + "," + std::to_string(col() + 1) +
             ", the model's at " + std::to_string(s.row() - top + 1) + "," + std::to_string(s.col() + 1);
    return {};
  }

 private:
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
};

}  // namespace korvalen
