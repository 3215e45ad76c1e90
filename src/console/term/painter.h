// The bytes that bring a terminal from what it shows to what the cell model
// holds. Pure: it knows the terminal only by its control strings and window
// size and keeps its own picture of the terminal's cells, so each update is
// one string the console writes at once.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace korvalen {

// The terminal's control strings as its description gives them (parametrised
// ones still to be filled in), empty where it has none, and its margin flags.
struct TerminalCaps {
  std::string cup;                 // cursor to row, column
  std::string clear;               // clear the screen, cursor home
  std::string el, el1, ed;         // erase to end of line, to start of line, to end of screen
  std::string ech, rep;            // erase n characters, repeat a character n times
  std::string hpa, vpa;            // cursor to column, to row
  std::string cuf, cub, cud, cuu;  // cursor n right, left, down, up
  std::string cuf1, cub1, cud1, cuu1;
  std::string il, il1, dl, dl1;      // insert, delete lines
  std::string ich, ich1, dch, dch1;  // insert blank characters, delete characters
  std::string smcup, rmcup;          // alternate screen on, off
  std::string smkx, rmkx;            // keypad transmit mode on, off
  std::string sgr0;                  // plain characters
  bool am = false;                   // writing the last column wraps
  bool xenl = false;                 // ... but only with the next character
};

class Painter {
 public:
  // The smallest window the screen can be shown in: every column of it, and
  // all rows but one.
  static constexpr int MinRows = Screen::Rows - 1;
  static constexpr int MinCols = Screen::Cols;

  // utf8: the terminal takes UTF-8, so bytes above 127 and control codes show
  // as their code page 437 glyphs; otherwise each shows as "?".
  Painter(TerminalCaps caps, bool utf8);

  // The window's size as the kernel reports it (0 where it reports none).
  void set_size(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool fits() const { return rows_ >= MinRows && cols_ >= MinCols; }

  // What the terminal shows is unknown from now on: the next paint starts
  // from a cleared screen.
  void forget();

  // Appends what makes the terminal show the model, the rows the view holds,
  // and its cursor. The view is all 25 rows where the window has them;
  // otherwise rows 1-24, or 2-25 while the cursor stands on row 25.
  // `changed`: a bit for each row of the model that may have changed since
  // the last paint (Screen::take_dirty()); the others are not read again.
  static constexpr uint32_t AllRows = (1u << Screen::Rows) - 1;
  void paint(const Screen& s, std::string& out, uint32_t changed = AllRows);
  // Model row on the terminal's first row in the last paint.
  int top() const { return top_; }

  // Appends the notice for a window too small, unless it is already shown
  // for this size.
  void paint_notice(std::string& out);
  static std::string notice_text(int rows, int cols);

  // Taking the terminal over and giving it back: alternate screen, keypad
  // mode, bracketed paste; without an alternate screen, leaving clears the
  // screen and puts the cursor home.
  std::string enter() const;
  std::string leave() const;

 private:
  enum class Col { Known, Pending, Unknown };  // Pending: past the last column, before the wrap
  struct Pen {
    int row = 0;
    int col = 0;
    Col state = Col::Unknown;
  };
  using Row = std::array<uint8_t, Screen::Cols>;
  using Rows = std::array<Row, Screen::Rows>;
  // Rows first..last of what is wanted, moved `by` rows down (up when
  // negative) from where the terminal shows them; `useful` of them then hold
  // text that would otherwise be written again.
  struct Shift {
    int first = -1;
    int last = -1;
    int by = 0;
    int useful = 0;
  };

  // The one-parameter strings, by their place in the table of them.
  enum Cap { Hpa, Vpa, Cuf, Cub, Cud, Cuu, Ech, Il, Dl, Ich, Dch, CapCount };
  // A control string or cursor motion worked out but not yet sent: up to
  // four pieces, each a string some times over, a parametrised string, or
  // cells of a row sent again. The parametrised ones are only looked up when
  // the motion is written; weighing motions needs their lengths alone.
  struct Motion {
    enum Kind : uint8_t { Text, One, Cup, Cells };
    struct Piece {
      const char* text;  // Text: the string, `at` bytes long
      uint16_t at;       // One: the parameter; Cup: the column; Cells: the first cell
      uint16_t times;    // Text, Cells: how many times, how many cells
      Kind kind;
      uint8_t which;  // One: the capability; Cup: the row
    };
    std::array<Piece, 4> pieces;  // the first `count` of them
    uint8_t count = 0;
    uint16_t size = 0;  // bytes in all
    const Row* row = nullptr;
    bool empty() const { return size == 0; }
  };
  // A motion's length alone: what weighing the ways of changing a row needs,
  // worked out by the same functions as the motions themselves (each takes
  // either as M), without building their pieces.
  struct Length {
    uint16_t size = 0;
    bool empty() const { return size == 0; }
  };
  // A motion of one piece (nothing where size is 0): a string `times` over,
  // a one-parameter string, cursor addressing, cells from..to-1 of `row`.
  template <class M>
  static M single(Motion::Piece piece, size_t size, const Row* row = nullptr);
  template <class M = Motion>
  static M text(std::string_view s, int times = 1);
  template <class M = Motion>
  M one(Cap cap, int a) const;
  template <class M = Motion>
  M at(int row, int col) const;
  template <class M = Motion>
  static M cells(int from, int to, size_t size, const Row* row);
  static void join(Motion& m, const Motion& then);
  static void join(Length& m, const Length& then) { m.size = static_cast<uint16_t>(m.size + then.size); }
  // Lengths of the parametrised strings, 0 where there are none.
  size_t one_len(Cap cap, int a) const {
    const unsigned i = static_cast<unsigned>(a);
    if (i < MemoArgs && one_len_[cap][i] < LenLong) return one_len_[cap][i];
    return work_out_len(cap, a);
  }
  size_t cup_len(int row, int col) const {
    const unsigned r = static_cast<unsigned>(row), c = static_cast<unsigned>(col);
    if (r < Screen::Rows && c < Screen::Cols && cup_len_[r][c] < LenLong) return cup_len_[r][c];
    return work_out_cup_len(row, col);
  }
  size_t work_out_len(Cap cap, int a) const;
  size_t work_out_cup_len(int row, int col) const;
  static size_t keep_len(uint8_t& kept, size_t n);
  // Where bytes go: into the update, or only counted.
  struct Bytes;
  struct Tally;

  static bool blank(const Row& r);
  static uint64_t row_key(const Row& r);
  Motion lines(Cap n_lines, const std::string& unit, int n) const;
  Shift find_shift(const Rows& want, int view, int skip) const;
  void shift(const Shift& sh, std::string& o);
  void paint_view(const Rows& want, int view, int row, int col, std::string& out);

  // Cells of a row slid left (by < 0: characters deleted at col) or right
  // (blanks inserted at col) so that more of them are where they are wanted.
  struct Slide {
    int col = 0;
    int by = 0;
  };
  // How far runs of the text wanted are from where the row shows them: a
  // cell wanted at c is shown at c + by[i].
  struct Offsets {
    int count = 0;
    std::array<int, 4> by{};
  };
  // All look at cells f..l only, the first and the last that differ.
  static Offsets slide_offsets(const Row& want, const Row& shown, int f, int l);
  Slide find_slide(const Row& want, const Row& shown, int f, int l, const Offsets& at) const;
  // A row's slides, in order; kept in place, as a row never needs many.
  struct Slides {
    static constexpr int Most = 16;
    std::array<Slide, Most> at;
    int count = 0;
    bool push_back(const Slide& s) {
      if (count == Most) return false;
      at[static_cast<size_t>(count++)] = s;
      return true;
    }
    int size() const { return count; }
    const Slide* begin() const { return at.data(); }
    const Slide* end() const { return at.data() + count; }
  };
  Slides find_slides(const Row& want, const Row& shown, int f, int l, const Offsets& at) const;
  Motion slide(const Slide& sl, Row& now) const;
  void paint_row(int t, const Row& want, std::string& out);
  template <class O>
  bool slide_row(int t, const Slides& slides, Pen& p, Row& now, O& o, size_t limit) const;
  // What writing cells of the wanted row takes, worked out once for the row:
  // where runs of five or more of the same byte begin (the only ones erased
  // or repeated), whether every cell is plain ASCII (its glyph is the byte
  // itself), and otherwise the bytes of the glyphs before each cell; for
  // each cell, how many cells from it on want the same byte, worked out only
  // where a long run is to be written.
  struct Runs {
    std::array<uint64_t, 2> long_at;  // a bit for each cell, 64 to a word
    bool ascii;
    std::array<uint16_t, Screen::Cols + 1> bytes;
    bool have_same = false;
    std::array<uint8_t, Screen::Cols> same;
    // Whether a long run begins in from..to.
    bool long_in(int from, int to) const;
    // `same`, once it is needed.
    void work_out_same(const Row& want);
  };
  void work_out_runs(const Row& want, Runs& runs) const;
  // The row's cells left of `lead`, or from `end` on, erased at once.
  template <class O>
  int clear_left(int t, int lead, Pen& p, Row& now, O& o) const;
  template <class O>
  void clear_right(int t, int end, Pen& p, Row& now, O& o) const;
  // Writes the cells from..to that differ; stops before the first stretch of
  // them that reaches column `stop`, and gives where it stopped.
  template <class O>
  int write_cells(
      Pen& p, O& o, int t, const Row& want, Runs& runs, Row& now, int from, int to,
      int stop = Screen::Cols) const;
  template <class O>
  void put(Pen& p, O& o, uint8_t b, int count = 1) const;
  void put_past_end(Pen& p) const;
  template <class M = Motion>
  M move(const Pen& p, int row, int col, const Row* now) const;
  size_t step_over(const Pen& p, int row, int col, const Row& now) const;
  template <class M>
  M horizontal(int from, int to, const Row* now) const;
  template <class M>
  M forward(int from, int to, const Row* now) const;
  template <class M>
  M vertical(int from, int to) const;
  void emit(const Motion& m, std::string& out) const;
  std::string_view param(Cap cap, int a) const;
  std::string_view cup(int row, int col) const;
  std::string_view rep(uint8_t b, int n) const;
  std::string_view glyph(uint8_t b) const { return glyphs_[b]; }
  // A cell's byte as the picture keeps it: one byte for each distinct look.
  uint8_t shown_as(uint8_t b) const { return shown_as_[b]; }

  // Parametrised strings worked out already: a table for each capability
  // with one parameter, one for each row's cursor addressing. Each made when
  // first needed, so that what is never asked for costs no memory.
  struct Short {
    static constexpr uint8_t Unknown = 0xFF;
    static constexpr uint8_t Long = 0xFE;  // kept in long_, text holds its index
    static constexpr size_t Size = 15;
    uint8_t len = Unknown;
    char text[Size];
  };
  using Memo = std::vector<Short>;
  static constexpr unsigned MemoArgs = 128;
  std::string_view memoised(
      Memo& m, size_t i, size_t size, const std::string& cap, int a, int b, bool two) const;
  std::string_view work_out(
      Memo& m, size_t i, size_t size, const std::string& cap, int a, int b, bool two) const;

  TerminalCaps caps_;
  bool utf8_;
  // Capabilities of bytes and decimal numbers only (see expand_plain): these
  // are filled in when needed, into `plain_text_`, and never kept.
  std::array<bool, CapCount> plain_{};
  bool plain_cup_ = false;
  mutable char plain_text_[Short::Size];
  // Their lengths, worked out without filling them in: the bytes other than
  // numbers, and for each number shown, its parameter and what %i added to it.
  struct PlainLength {
    bool known = false;
    uint8_t bytes = 0;
    uint8_t numbers = 0;
    std::array<uint8_t, 4> param{};
    std::array<uint8_t, 4> plus{};
    // For parameters within a row or a table of lengths (under 1000 with
    // what is added).
    size_t of(unsigned a, unsigned b) const {
      size_t n = bytes;
      for (uint8_t i = 0; i < numbers; ++i) {
        const unsigned v = (param[i] == 0 ? a : b) + plus[i];
        n += 1u + (v > 9) + (v > 99);
      }
      return n;
    }
  };
  static PlainLength measure_plain(const std::string& cap);
  std::array<PlainLength, CapCount> plain_len_{};
  PlainLength plain_cup_len_;
  // A step over cells of this many bytes or fewer is shorter than cursor
  // addressing, column addressing and the move right, whatever their
  // parameters (0 where that is not known beforehand).
  uint8_t short_step_ = 0;
  mutable std::array<Memo, CapCount> memo1_;
  mutable std::array<Memo, Screen::Rows> cup_memo_;
  // Their lengths side by side, so that weighing motions reads little.
  static constexpr uint8_t LenUnknown = 0xFF;
  static constexpr uint8_t LenLong = 0xFE;
  mutable std::array<std::array<uint8_t, MemoArgs>, CapCount> one_len_;
  mutable std::array<std::array<uint8_t, Screen::Cols>, Screen::Rows> cup_len_;
  mutable std::deque<std::string> long_;
  mutable std::string cup_elsewhere_;
  struct RepMemo {
    int ch = -1;
    int n = -1;
    std::string text;
  };
  mutable std::array<RepMemo, 8> rep_memo_;
  mutable unsigned rep_next_ = 0;
  std::array<std::string, 256> glyphs_;
  std::array<uint8_t, 256> glyph_len_{};
  std::array<uint8_t, 256> shown_as_{};
  int rows_ = 0;
  int cols_ = 0;
  int top_ = 0;
  int view_ = 0;
  // The view's rows as the last paint wanted them, and so as shown: rows
  // the model did not change since need not be read or compared again.
  Rows want_{};
  bool valid_ = false;   // shown_ and the pen say what the terminal shows
  bool notice_ = false;  // the notice for rows_ x cols_ is what it shows
  Rows shown_{};
  Pen pen_;
  // Updates being weighed against each other, kept so as not to be made anew.
  std::string trial_, best_, tail_;
};

}  // namespace korvalen
