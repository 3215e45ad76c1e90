// The painter's bytes, fed to a small terminal emulator, must leave the
// terminal showing exactly the cell model (its 24-row view where the window
// has 24 rows), whatever changed between updates.
#include "console/term/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "test_support.h"
#include "xterm_caps.h"

// From the terminfo library, as the painter declares it.
extern "C" char* tiparm(const char*, ...);

namespace korvalen::testing {
namespace {

// The control strings of three kinds of terminal: one with every shortcut the
// painter knows (xterm_caps.h), the Linux console's, and a bare one with
// cursor addressing and little else.
TerminalCaps linux_like() {
  TerminalCaps c = xterm_like();
  c.ich1 = "\x1b[@";
  c.rep.clear();
  c.smcup.clear();
  c.rmcup.clear();
  c.smkx.clear();
  c.rmkx.clear();
  return c;
}

// Strings longer than the painter keeps in place (some descriptions pad
// theirs with attribute resets), and no motion but cursor addressing, the
// single steps and erasing characters to go by.
TerminalCaps long_strings() {
  TerminalCaps c = xterm_like();
  const std::string pad = "\x1b[m\x1b[m\x1b[m\x1b[m";
  c.cup = pad + c.cup;
  c.ech = pad + c.ech;
  c.hpa = c.vpa = c.cuf = c.cub = c.cud = c.cuu = "";
  return c;
}

TerminalCaps bare() {
  TerminalCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.clear = "\x1b[H\x1b[2J";
  c.el = "\x1b[K";
  c.am = true;
  c.xenl = false;  // the last column wraps at once
  return c;
}

// Just enough of a VT terminal for what the painter sends; anything else
// fails the test.
class Emulator {
 public:
  Emulator(int rows, int cols) : rows_(rows), cols_(cols), cells_(rows, std::u32string(cols, U' ')) {}

  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (c == '\r') {
        col_ = 0, pending_ = false, ++i;
      } else if (c == '\n') {
        down(), pending_ = false, ++i;
      } else if (c == '\b') {
        if (col_ > 0) --col_;
        pending_ = false, ++i;
      } else if (c < 0x20) {
        ADD_FAILURE() << "control byte " << int(c);
        ++i;
      } else {
        char32_t cp = c;
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        if (len > 1) cp = c & (len == 2 ? 0x1F : 0x0F);
        for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        print(cp);
        i += len;
      }
    }
  }

  char32_t at(int r, int c) const { return cells_[r][c]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool alternate = false;
  bool paste = false;

 private:
  void down() {
    if (row_ < rows_ - 1) {
      ++row_;
    } else {
      cells_.erase(cells_.begin());
      cells_.push_back(std::u32string(cols_, U' '));
    }
  }
  void print(char32_t cp) {
    if (pending_) {
      col_ = 0, pending_ = false;
      down();
    }
    cells_[row_][col_] = cp;
    last_ = cp;
    if (col_ == cols_ - 1) {
      if (xenl_) {
        pending_ = true;
      } else {
        col_ = 0;
        down();
      }
    } else {
      ++col_;
    }
  }
  size_t escape(const std::string& b, size_t i) {
    if (b[i] == '(') return i + 2;
    if (b[i] == '=' || b[i] == '>') return i + 1;
    if (b[i] != '[') {
      ADD_FAILURE() << "ESC " << b[i];
      return i + 1;
    }
    ++i;
    bool priv = false;
    if (b[i] == '?') priv = true, ++i;
    std::vector<int> p;
    int n = -1;
    for (; i < b.size() && (std::isdigit(static_cast<unsigned char>(b[i])) || b[i] == ';'); ++i) {
      if (b[i] == ';') {
        p.push_back(n < 0 ? 0 : n);
        n = -1;
      } else {
        n = (n < 0 ? 0 : n * 10) + (b[i] - '0');
      }
    }
    p.push_back(n < 0 ? 0 : n);
    const char f = b[i];
    auto arg = [&](size_t k, int def) { return k < p.size() && p[k] > 0 ? p[k] : def; };
    pending_ = false;
    if (priv) {
      if (p[0] == 1049) alternate = f == 'h';
      if (p[0] == 2004) paste = f == 'h';
      return i + 1;
    }
    switch (f) {
      case 'H':
        row_ = arg(0, 1) - 1, col_ = arg(1, 1) - 1;
        break;
      case 'G':
        col_ = arg(0, 1) - 1;
        break;
      case 'd':
        row_ = arg(0, 1) - 1;
        break;
      case 'A':
        row_ = std::max(0, row_ - arg(0, 1));
        break;
      case 'B':
        row_ = std::min(rows_ - 1, row_ + arg(0, 1));
        break;
      case 'C':
        col_ = std::min(cols_ - 1, col_ + arg(0, 1));
        break;
      case 'D':
        col_ = std::max(0, col_ - arg(0, 1));
        break;
      case 'K':
        if (p[0] == 0)
          std::fill(cells_[row_].begin() + col_, cells_[row_].end(), U' ');
        else
          std::fill(cells_[row_].begin(), cells_[row_].begin() + col_ + 1, U' ');
        break;
      case 'J':
        if (p[0] == 2) {
          for (auto& r : cells_) r.assign(cols_, U' ');
        } else {
          std::fill(cells_[row_].begin() + col_, cells_[row_].end(), U' ');
          for (int r = row_ + 1; r < rows_; ++r) cells_[r].assign(cols_, U' ');
        }
        break;
      case 'X':
        for (int k = 0; k < arg(0, 1) && col_ + k < cols_; ++k) cells_[row_][col_ + k] = U' ';
        break;
      case 'b':
        for (int k = 0; k < arg(0, 1); ++k) print(last_);
        break;
      case 'L':
        for (int k = 0; k < arg(0, 1); ++k) {
          cells_.insert(cells_.begin() + row_, std::u32string(cols_, U' '));
          cells_.pop_back();
        }
        col_ = 0;
        break;
      case 'M':
        for (int k = 0; k < arg(0, 1); ++k) {
          cells_.erase(cells_.begin() + row_);
          cells_.push_back(std::u32string(cols_, U' '));
        }
        col_ = 0;
        break;
      case 'P': {  // characters deleted, blanks come in at the right
        std::u32string& r = cells_[row_];
        const int n = std::min(arg(0, 1), cols_ - col_);
        r.erase(static_cast<size_t>(col_), static_cast<size_t>(n));
        r.append(static_cast<size_t>(n), U' ');
        break;
      }
      case '@': {  // blanks inserted, cells pushed off the right are lost
        std::u32string& r = cells_[row_];
        const int n = std::min(arg(0, 1), cols_ - col_);
        r.insert(static_cast<size_t>(col_), static_cast<size_t>(n), U' ');
        r.resize(static_cast<size_t>(cols_));
        break;
      }
      case 'm':
        break;
      default:
        ADD_FAILURE() << "CSI " << f;
    }
    return i + 1;
  }

  int rows_, cols_;
  std::vector<std::u32string> cells_;
  int row_ = 0;
  int col_ = 0;
  bool pending_ = false;
  char32_t last_ = U' ';

 public:
  bool xenl_ = true;
};

// The terminal shows the model's view: every cell, blanks around it, and the
// cursor in place.
// corner: the window's bottom-right cell, which a terminal that wraps at once
// cannot be written without scrolling, is not held.
void expect_shows(
    const Emulator& e, const Screen& s, int rows, int cols, const std::string& what, bool corner = true) {
  const int view = std::min(rows, 25);
  const int top = view < 25 && s.row() == 24 ? 1 : 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (!corner && r == rows - 1 && c == cols - 1) continue;
      const bool inside = r < view && c < 80;
      const char32_t want = inside ? cp437_glyph(s.ch(r + top, c)) : U' ';
      ASSERT_EQ(static_cast<uint32_t>(e.at(r, c)), static_cast<uint32_t>(want))
          << what << ": row " << r + 1 << " column " << c + 1;
    }
  ASSERT_EQ(e.row(), s.row() - top) << what;
  ASSERT_EQ(e.col(), s.col()) << what;
}

void text_at(Screen& s, int row, int col, const std::string& text) {
  s.set_cursor(row, col);
  for (char ch : text) s.put_glyph(static_cast<uint8_t>(ch));
}

struct Kind {
  const char* name;
  TerminalCaps caps;
};

TEST(Painter, EveryUpdateLeavesTheTerminalShowingTheModel) {
  // Random changes of every sort the screens make: texts written, rows
  // blanked, blocks of rows moved up or down, the whole screen blanked, odd
  // bytes, the cursor anywhere (row 25 included), in windows of 25 and of 24
  // rows, exactly 80 wide and wider.
  // "wraps later": a description that says the last column wraps at once,
  // on a terminal that holds the wrap until the next character (TERM=ansi in
  // most emulators), so nothing may count on where a full row leaves the cursor.
  const Kind kinds[] = {
      {"xterm", xterm_like()},
      {"linux", linux_like()},
      {"bare", bare()},
      {"wraps later", bare()},
      {"long strings", long_strings()}};
  const std::pair<int, int> windows[] = {{25, 80}, {24, 80}, {30, 100}, {24, 81}};
  for (const Kind& kind : kinds) {
    for (auto [rows, cols] : windows) {
      std::mt19937 rng(rows * 1000 + cols);
      auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      Painter painter(kind.caps, true);
      painter.set_size(rows, cols);
      // Told which rows changed, as the terminal console tells it: the same
      // bytes as reading every row again.
      Painter told(kind.caps, true);
      told.set_size(rows, cols);
      Emulator term(rows, cols);
      term.xenl_ = kind.caps.xenl || std::string(kind.name) == "wraps later";
      Screen s;
      for (int step = 0; step < 400; ++step) {
        const int n = 1 + pick(4);
        for (int k = 0; k < n; ++k) {
          switch (pick(8)) {
            case 0:
            case 1: {
              std::string t(1 + pick(40), ' ');
              for (char& ch : t) ch = static_cast<char>(pick(5) == 0 ? ' ' : 'a' + pick(3));
              text_at(s, pick(25), pick(80), t);
              break;
            }
            case 2:
              text_at(s, pick(25), 0, std::string(80, pick(2) ? ' ' : '='));
              break;
            case 3: {  // a block of rows moved, blank rows where it was
              const int from = pick(20), to = pick(20), len = 1 + pick(6);
              Screen copy = s;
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
            case 7: {  // the end of a row slid left or right from a column on
              const int r = pick(25), at = pick(60), by = pick(2) ? 1 + pick(20) : -1 - pick(20);
              std::string row(80, ' ');
              for (int c = 0; c < 80; ++c) row[c] = static_cast<char>(s.ch(r, c) ? s.ch(r, c) : ' ');
              std::string slid = row.substr(0, at);
              if (by < 0)
                slid += row.substr(std::min(80, at - by)) + std::string(80, ' ');
              else
                slid += std::string(by, ' ') + row.substr(at);
              text_at(s, r, 0, slid.substr(0, 80));
              break;
            }
          }
        }
        s.set_cursor(pick(4) == 0 ? 24 : pick(25), pick(80));
        std::string out, out_told;
        painter.paint(s, out);
        told.paint(s, out_told, s.take_dirty());
        term.feed(out);
        const std::string where = std::string(kind.name) + " " + std::to_string(cols) + "x" +
                                  std::to_string(rows) + " step " + std::to_string(step);
        expect_shows(term, s, rows, cols, where, kind.caps.xenl);
        ASSERT_EQ(out_told, out) << where;
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(Painter, RowsThatMovedAreMovedNotWrittenAgain) {
  // Text moved three rows up or down, as from one input screen to the next.
  for (int by : {-3, 3}) {
    Painter painter(xterm_like(), true);
    painter.set_size(25, 80);
    Emulator term(25, 80);
    Screen s;
    for (int r = 8; r < 16; ++r) text_at(s, r, 2, std::string(60, static_cast<char>('a' + r)) + "xyz");
    std::string out;
    painter.paint(s, out);
    term.feed(out);
    Screen moved;
    for (int r = 8; r < 16; ++r)
      text_at(moved, r + by, 2, std::string(60, static_cast<char>('a' + r)) + "xyz");
    moved.set_cursor(0, 0);
    out.clear();
    painter.paint(moved, out);
    term.feed(out);
    expect_shows(term, moved, 25, 80, "moved by " + std::to_string(by));
    EXPECT_LT(out.size(), 40u) << out;
    // And the next change starts from the right picture.
    text_at(moved, 12, 0, "x");
    moved.set_cursor(0, 0);
    out.clear();
    painter.paint(moved, out);
    term.feed(out);
    expect_shows(term, moved, 25, 80, "after the move, by " + std::to_string(by));
  }
}

TEST(Painter, TextSlidAlongARowIsSlidNotWrittenAgain) {
  // The end of a row moved left (characters deleted) or right (blanks
  // inserted) from a column on, with the start of the row changed too.
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"F1=help  F7=back to the first question  Esc=quit", "F1=help  Esc=quit"},
      {"F1=help  Esc=quit the program now",
       "F1=help  F7=back to the first question  Esc=quit the program now"},
      {"1 -- first abcdefghijklmnopqrstuvwxyz0123456789", "2 -- second abcdefghijklmnopqrstuvwxyz0123456789"},
      {"xyzzy plugh abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP",
       "plugh abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRST"},
  };
  for (const Case& c : cases) {
    for (int cols : {80, 100}) {
      std::string sent[2];
      for (bool slides : {true, false}) {
        TerminalCaps caps = linux_like();
        if (!slides) caps.dch = caps.dch1 = caps.ich = caps.ich1 = "";
        Painter painter(caps, true);
        painter.set_size(25, cols);
        Emulator term(25, cols);
        Screen s;
        text_at(s, 1, 0, c.before);
        text_at(s, 20, 3, "z");
        std::string out;
        painter.paint(s, out);
        term.feed(out);
        text_at(s, 1, 0, std::string(80, ' '));
        text_at(s, 1, 0, c.after);
        s.set_cursor(5, 5);
        std::string& o = sent[slides];
        painter.paint(s, o);
        term.feed(o);
        expect_shows(term, s, 25, cols, std::string(c.after) + (slides ? "" : " (no slides)"));
      }
      EXPECT_LT(sent[true].size(), sent[false].size())
          << c.after << " in " << cols << " columns: " << ::testing::PrintToString(sent[true]) << " "
          << ::testing::PrintToString(sent[false]);
    }
  }
}

TEST(Painter, EveryScreenChangeOfTheProgramIsExact) {
  // A run through the screens (help, both input screens and back, each
  // field, the results and back), painted before every key on each kind of
  // terminal; sliding text along rows must only ever save bytes.
  const Kind kinds[] = {{"xterm", xterm_like()}, {"linux", linux_like()}, {"bare", bare()}};
  for (const Kind& kind : kinds) {
    for (auto [rows, cols] : {std::pair{25, 80}, std::pair{24, 80}, std::pair{25, 100}}) {
      size_t total[2] = {0, 0};
      for (bool slides : {true, false}) {
        TerminalCaps caps = kind.caps;
        if (!slides) caps.dch = caps.dch1 = caps.ich = caps.ich1 = "";
        Painter painter(caps, true);
        painter.set_size(rows, cols);
        Emulator term(rows, cols);
        term.xenl_ = caps.xenl;
        Session run;
        int n = 0;
        auto show = [&] {
          std::string out;
          painter.paint(run.con.screen(), out);
          term.feed(out);
          total[slides] += out.size();
          expect_shows(
              term, run.con.screen(), rows, cols,
              std::string(kind.name) + " " + std::to_string(rows) + " rows, before key " +
                  std::to_string(++n),
              caps.xenl);
        };
        run.con.on_key = [&](uint16_t) { show(); };
        run.type("xx1").keys({k::F1, k::PgDn, k::Esc}).type("23");
        for (int i = 0; i < 3; ++i) run.keys({k::F7}).type("3");
        run.type("1\t40\t2\t5\t1\t4\r4\t10\r2\t45\r").keys({k::F7}).type("\r").keys({k::F7, k::F7, k::Esc});
        run.go();
        show();
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (!kind.caps.dch.empty()) {
        EXPECT_LT(total[true], total[false]) << kind.name << " " << rows << " rows";
      }
    }
  }
}

TEST(Painter, RowsOfTheProgramsScreensSlidEitherWayAreExact) {
  // Real text, where runs of four cells recur along a row and between rows:
  // each row of each screen with the end slid left or right from a column
  // on, then put back, on a terminal that can slide and one that cannot.
  const char* const scripts[] = {
      "", "1", "12", "123", "1231\t40\r", "1231\t40\r4\t10\r", "1231\t40\r4\t10\r2\t45\r"};
  for (const Kind& kind : {Kind{"xterm", xterm_like()}, Kind{"bare", bare()}}) {
    for (const char* keys : scripts) {
      Session run;
      run.type(keys).go();
      const Screen original = run.con.screen();
      Painter painter(kind.caps, true);
      painter.set_size(25, 80);
      Emulator term(25, 80);
      term.xenl_ = kind.caps.xenl;
      std::string out;
      painter.paint(original, out);
      term.feed(out);
      for (int r = 0; r < 25; ++r) {
        const std::string row = original.row_text(r);
        if (trimmed(row).empty()) continue;
        for (auto [at, by] : {std::pair{0, 3}, std::pair{10, -7}, std::pair{20, 19}, std::pair{35, -12}}) {
          std::string slid = row.substr(0, at);
          slid += by < 0 ? row.substr(std::min<size_t>(80, at - by)) + std::string(80, ' ')
                         : std::string(by, ' ') + row.substr(at);
          Screen s = original;
          text_at(s, r, 0, slid.substr(0, 80));
          s.set_cursor(r, 0);
          for (const Screen* to : {static_cast<const Screen*>(&s), &original}) {
            out.clear();
            painter.paint(*to, out);
            term.feed(out);
            expect_shows(
                term, *to, 25, 80,
                std::string(kind.name) + " after \"" + keys + "\", row " + std::to_string(r + 1) +
                    " slid by " + std::to_string(by) + " at " + std::to_string(at),
                kind.caps.xenl);
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(Painter, ADigitTypedSendsTheDigitAlone) {
  Painter painter(xterm_like(), true);
  painter.set_size(25, 80);
  Screen s;
  text_at(s, 11, 0, "could record for a maximum of    hours");
  s.set_cursor(11, 30);
  std::string out;
  painter.paint(s, out);
  s.put_glyph('2');
  out.clear();
  painter.paint(s, out);
  EXPECT_EQ(out, "2");
  // Nothing changed: nothing sent.
  out.clear();
  painter.paint(s, out);
  EXPECT_EQ(out, "");
}

TEST(Painter, ALoneCellCostsNoMoreThanTheTerminalsOwnMotionToIt) {
  // From the home position to every cell: never more than the cell itself
  // after the cursor addressing the terminfo library fills in, nor, on the
  // same row, after the column addressing or the move right. Counts of those
  // strings that come out too long would pick a longer way.
  TerminalCaps one_based = xterm_like();
  TerminalCaps zero_based = xterm_like();
  zero_based.cup = "\x1b[%p1%d;%p2%dH";
  zero_based.hpa = "\x1b[%p1%dG";
  const Kind kinds[] = {{"xterm", xterm_like()}, {"bare", bare()}, {"counted from 0", zero_based}};
  auto filled = [](const std::string& cap, int a, int b = 0) -> size_t {
    if (cap.empty()) return SIZE_MAX;
    const char* s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? std::string(s).size() : SIZE_MAX;
  };
  for (const Kind& kind : kinds) {
    Painter painter(kind.caps, true);
    painter.set_size(25, 80);
    Screen s;
    std::string out;
    s.set_cursor(0, 0);
    painter.paint(s, out);
    for (int row = 0; row < 25; ++row) {
      for (int col = 1; col < 79; ++col) {
        s.set_cursor(row, col);
        s.put_glyph('x');
        out.clear();
        painter.paint(s, out);
        size_t most = filled(kind.caps.cup, row, col);
        if (row == 0) most = std::min({most, filled(kind.caps.hpa, col), filled(kind.caps.cuf, col)});
        ASSERT_LE(out.size(), most + 1) << kind.name << ": row " << row + 1 << " column " << col + 1;
        // Back as it was, the cursor home.
        s.set_cursor(row, col);
        s.put_glyph(' ');
        s.set_cursor(0, 0);
        out.clear();
        painter.paint(s, out);
      }
    }
  }
}

TEST(Painter, TheViewOf24RowsFollowsTheCursorOntoRow25AndBack) {
  Painter painter(xterm_like(), true);
  painter.set_size(24, 80);
  Emulator term(24, 80);
  Screen s;
  text_at(s, 0, 0, "first row");
  text_at(s, 24, 0, "tape:  see screen line 2");
  for (int row : {3, 24, 10}) {
    s.set_cursor(row, 5);
    std::string out;
    painter.paint(s, out);
    term.feed(out);
    EXPECT_EQ(painter.top(), row == 24 ? 1 : 0);
    EXPECT_EQ(term.at(0, 0), row == 24 ? U' ' : U'f');
    EXPECT_EQ(term.at(23, 0), row == 24 ? U't' : U' ');
    expect_shows(term, s, 24, 80, "cursor on row " + std::to_string(row + 1));
  }
}

TEST(Painter, AnyWindowSizeTheKernelReports) {
  // A window of 32768 rows or columns and more draws as any larger window
  // does: the screen at the top left.
  Screen s;
  text_at(s, 4, 10, "some text");
  s.set_cursor(6, 7);
  std::string small_window, huge;
  for (auto [rows, cols, out] : {std::tuple{26, 81, &small_window}, std::tuple{32768, 65535, &huge}}) {
    Painter painter(xterm_like(), true);
    painter.set_size(rows, cols);
    EXPECT_TRUE(painter.fits());
    painter.paint(s, *out);
  }
  EXPECT_EQ(huge, small_window);
  for (auto [rows, cols, fits] :
       {std::tuple{24, 80, true}, std::tuple{23, 80, false}, std::tuple{24, 79, false},
        std::tuple{65535, 79, false}, std::tuple{0, 0, false}}) {
    Painter painter(xterm_like(), true);
    painter.set_size(rows, cols);
    EXPECT_EQ(painter.fits(), fits) << cols << "x" << rows;
  }
}

TEST(Painter, TheNoticeNamesBothSizesAndEsc) {
  // Down to windows too short for it all, where how to leave is what stays.
  // sizes: whether the window has rows enough to name both sizes too.
  for (auto [rows, cols, sizes] :
       {std::tuple{20, 70, true}, std::tuple{10, 20, true}, std::tuple{24, 79, true}, std::tuple{5, 20, true},
        std::tuple{3, 10, false}, std::tuple{2, 40, false}}) {
    Painter painter(xterm_like(), true);
    painter.set_size(rows, cols);
    std::string out;
    painter.paint_notice(out);
    Emulator term(rows, cols);
    term.feed(out);
    std::string text;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) text += static_cast<char>(term.at(r, c));
      text += ' ';
    }
    const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
    if (sizes) {
      EXPECT_NE(text.find("80x24"), std::string::npos) << text;
      EXPECT_NE(text.find(size), std::string::npos) << text;
    }
    EXPECT_NE(text.find("Press Esc"), std::string::npos) << text;
    // Drawn once for a size; again after a change of size.
    out.clear();
    painter.paint_notice(out);
    EXPECT_EQ(out, "");
    painter.set_size(rows - 1, cols);
    painter.paint_notice(out);
    EXPECT_NE(out, "");
  }
}

TEST(Painter, EnteringAndLeaving) {
  // Bracketed paste asked for and given up on every terminal; without an
  // alternate screen, leaving clears the screen and puts the cursor home.
  for (const Kind& kind : {Kind{"xterm", xterm_like()}, Kind{"linux", linux_like()}}) {
    Painter painter(kind.caps, true);
    painter.set_size(25, 80);
    Emulator term(25, 80);
    term.feed(painter.enter());
    EXPECT_TRUE(term.paste) << kind.name;
    EXPECT_EQ(term.alternate, !kind.caps.smcup.empty()) << kind.name;
    Screen s;
    text_at(s, 12, 3, "something");
    std::string out;
    painter.paint(s, out);
    term.feed(out);
    term.feed(painter.leave());
    EXPECT_FALSE(term.paste) << kind.name;
    EXPECT_FALSE(term.alternate) << kind.name;
    if (kind.caps.smcup.empty()) {
      EXPECT_EQ(term.at(12, 3), U' ') << kind.name;
      EXPECT_EQ(std::pair(term.row(), term.col()), std::pair(0, 0)) << kind.name;
    }
  }
}

TEST(Painter, WithoutUtf8EveryOddByteIsAQuestionMark) {
  Painter painter(xterm_like(), false);
  painter.set_size(25, 80);
  Screen s;
  text_at(s, 0, 0, "a\x01\xe9z");
  s.set_cursor(0, 4);
  std::string out;
  painter.paint(s, out);
  EXPECT_NE(out.find("a??z"), std::string::npos);
}

}  // namespace
}  // namespace korvalen::testing
