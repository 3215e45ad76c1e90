// The bytes that bring a terminal from what it shows to what the cell model
// holds. No I/O of its own: it knows the terminal by its capabilities and
// window size and keeps its own picture of the terminal's cells, so each
// update is one string the console writes at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "doors/term/notice.h"
#include "doors/term/terminfo.h"

namespace korvalen {

class Painter {
 public:
  static constexpr uint32_t AllRows = (1u << Screen::Rows) - 1;

  // utf8: the terminal takes UTF-8, so bytes above 127 and control codes show
  // as their code page 437 glyphs; otherwise each shows as "?".
  Painter(Capabilities caps, bool utf8);
  const Capabilities& caps() const { return caps_; }

  // The window's size as the kernel reports it (0 where it reports none).
  void set_size(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool fits() const { return rows_ >= MinRows && cols_ >= MinCols; }

  // What the terminal shows is unknown from now on: the next paint starts
  // from a cleared screen.
  void forget();

  // Appends what makes the terminal show the model's view and its cursor.
  // The view is all 25 rows where the window has them; otherwise rows 1-24,
  // or 2-25 while the cursor stands on row 25. `changed`: the dirty rows, a
  // bit for each row of the model that may have changed since the last
  // paint (Screen::take_dirty()); the others are not read again.
  void paint(const Screen& s, std::string& out, uint32_t changed = AllRows);
  // Model row on the terminal's first row in the last paint.
  int top() const { return top_; }

  // Appends the notice for a window too small (notice.h), unless it is
  // already shown for this size.
  void paint_notice(std::string& out);

 private:
  using Row = std::array<uint8_t, Screen::Cols>;
  using Rows = std::array<Row, Screen::Rows>;
  struct Cursor {
    enum State { Known, PendingWrap, Unknown };
    int row = 0;
    int col = 0;  // PendingWrap: on the last column, the wrap not yet done
    State state = Unknown;
  };
  // A cursor motion: up to four strings, each sent `times` over, then
  // perhaps cells of the row written again (which moves the cursor right).
  struct Motion {
    struct Part {
      const char* s;
      uint16_t length;
      uint16_t times;
    };
    std::array<Part, 4> parts;  // the first `count` of them
    uint8_t count = 0;
    bool ok = true;                        // false: no way known
    uint8_t cells_from = 0, cells_to = 0;  // of `row`, written after the parts
    const Row* row = nullptr;
    size_t size = 0;
    void add(std::string_view s, int times = 1);
    void add(const Motion& then);
  };

  struct Shortest;
  Motion plan_move(const Cursor& from, int row, int col, const Row& now) const;
  Motion vertical(int from, int to) const;
  Motion horizontal(int from, int to, const Row& now) const;
  Motion cells(int from, int to, const Row& now) const;
  void emit(const Motion& m, std::string& out) const;
  // Moves `cur` to row, col; `now` is what that row shows.
  void move(Cursor& cur, int row, int col, const Row& now, std::string& out) const;
  // The cursor after `cells` cells written from it.
  void advance(Cursor& cur, int cells) const;

  // The cells at the end of a row's text that are the same before and after
  // a change that made the text longer or shorter: moved there whole by
  // deleting (by < 0) or inserting (by > 0) cells at `col`. by 0: none.
  struct Slide {
    int col = 0;
    int by = 0;
  };
  Slide slide_of(int t, const Row& shown) const;
  void slide(const Slide& sl, Row& now, std::string& out) const;
  // Of the columns lo..hi of row t, the one the cursor reaches in the fewest
  // bytes: either end, or the column it stands on.
  int closest(const Cursor& cur, int t, int lo, int hi, const Row& now) const;

  // Row t from `now` to `want` by one candidate: erasing the start first
  // (el1), sliding the end of the text, erasing the end last (el), all,
  // some or none.
  void paint_row_with(
      int t, const Row& want, bool el1, const Slide& sl, bool el, Cursor& cur, Row& now,
      std::string& out) const;
  // The fewest bytes in which any cursor motion but writing the cells again
  // can go n columns right; right_many_ those of any but cuf1 too.
  size_t fewest_right(int n) const;
  size_t right_many_ = 0;
  // Writes the cells from..to that differ, moving over those that do not.
  void write_runs(int t, const Row& want, int from, int to, Cursor& cur, Row& now, std::string& out) const;
  // The steps of paint(): a cleared screen where what the terminal shows is
  // unknown; the rows in view, which follow the cursor onto row 25 in a
  // smaller window (true where the view moved or changed size, so that every
  // row is taken in again); the dirty rows taken in (true where any row is to
  // change); then the rows drawn.
  void start_cleared(std::string& out);
  bool frame_view(const Screen& s);
  bool take_rows(const Screen& s, uint32_t changed);
  void take_row(int t, const Screen::Chars& from);
  // Drawn row by row, and, where rows only moved up or down, also with them
  // moved there first: the shorter is sent.
  void draw(std::string& out);

  void paint_row(int t, const Row& want, std::string& out);
  // The shortest of the candidates that el1, the slide and el allow.
  void paint_row_cheapest(int t, const Row& want, bool el1, const Slide& sl, bool el, std::string& out);
  void paint_rows(const Rows& want, std::string& out);
  // Rows that only moved up or down, moved there by dl and il: false where
  // none moved.
  bool scroll(const Rows& want, std::string& out);
  // Whether a row to be written is shown on another row now.
  bool moved_row(const Rows& want) const;
  // dl or il: `count` lines at `row`.
  void lines(Cap n, Cap one, int count, int row, std::string& out);
  // `n` with `count` as its parameter once, or `one` count times, whichever
  // is shorter (one may be absent).
  void times(Cap n, const std::string& one, int count, std::string& out) const;

  Capabilities caps_;
  std::string clear_;  // clear, or cup home and ed
  // What is sent for each cell byte's look: at most three bytes of UTF-8.
  struct Glyph {
    std::array<char, 3> bytes;
    uint8_t size;
  };
  std::array<Glyph, 256> glyphs_;
  std::array<uint8_t, 256> looks_;  // the byte of each cell byte's look (below)
  void put(uint8_t look, std::string& out) const {
    out.append(glyphs_[look].bytes.data(), glyphs_[look].size);
  }
  int rows_ = 0;
  int cols_ = 0;
  int top_ = 0;
  int view_ = 0;         // rows of the model shown: 25, or 24 in a smaller window
  bool valid_ = false;   // shown_ and cursor_ say what the terminal shows
  bool notice_ = false;  // the notice for rows_ x cols_ is what it shows
  // The view's rows as the last paint wanted them (rows not dirty since
  // need not be read again), and as the terminal shows them, each cell as
  // the byte of its look (NUL as a blank; without UTF-8, every byte outside
  // printable ASCII as "?").
  Rows want_{};
  // Of each row wanted: its first cell not blank, one past its last.
  std::array<uint8_t, Screen::Rows> lead_{}, end_{};
  Rows shown_{};
  Cursor cursor_;
  // The candidates' bytes, kept from paint to paint so that their buffers
  // are not allocated again: a row's eight ways, the blank rows at the
  // bottom, the paint after il and dl.
  std::array<std::string, 8> trial_;
  std::string tail_, scrolled_;
};

}  // namespace korvalen
