// The 80x25 text screen as cells (a byte and an attribute each) with teletype
// output. Both consoles share it: the model is the truth, a terminal only shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalen {

class Screen {
 public:
  static constexpr int Rows = 25;
  static constexpr int Cols = 80;
  static constexpr uint8_t NormalAttr = 0x07;

  Screen();

  // Teletype output of one byte: CR, LF, TAB and BS act, every other byte
  // (NUL included) lands in the cell as it is. Column 80 wraps, LF on the
  // last row scrolls.
  void teletype(uint8_t c);
  // One byte into the cell under the cursor, whatever its value, then one step
  // right (wrapping and scrolling like teletype output).
  void put_glyph(uint8_t c);
  // The same for n bytes.
  void put_glyphs(const uint8_t* s, size_t n);

  void set_cursor(int row, int col);  // from 0; clamped to the screen
  int row() const { return row_; }
  int col() const { return col_; }

  using Chars = std::array<uint8_t, Cols>;
  uint8_t ch(int row, int col) const { return ch_[row][col]; }
  uint8_t attr(int row, int col) const { return attr_[row][col]; }
  // The bytes of one row, side by side.
  const Chars& chars(int row) const { return ch_[row]; }
  // Blank every cell with the given attribute; the cursor stays.
  void blank(uint8_t attr);

  // Text of one row, NUL shown as a blank (bytes above 127 as they are).
  std::string row_text(int row) const;
  std::string to_string() const;

  // Rows changed since the last take_dirty(); a bit per row.
  uint32_t take_dirty() {
    uint32_t d = dirty_;
    dirty_ = 0;
    return d;
  }
  bool dirty() const { return dirty_ != 0; }

 private:
  void advance();
  void line_feed();
  void store(uint8_t c);

  // Bytes and attributes apart: a terminal is drawn from the bytes alone.
  std::array<Chars, Rows> ch_{};
  std::array<Chars, Rows> attr_{};
  int row_ = 0;
  int col_ = 0;
  uint32_t dirty_ = 0;
};

}  // namespace korvalen
