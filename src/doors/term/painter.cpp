#include "doors/term/painter.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "doors/term/notice.h"

namespace korvalen {

namespace {

constexpr uint8_t Blank = ' ';
using Row = std::array<uint8_t, Screen::Cols>;

void append_utf8(std::string& s, char32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The first column from `from` on that is not blank, or Screen::Cols.
int first_text(const Row& r, int from = 0) {
  while (from < Screen::Cols && r[from] == Blank) ++from;
  return from;
}

// The last column before `to` that is not blank, or -1.
int last_text(const Row& r, int to = Screen::Cols) {
  while (to > 0 && r[to - 1] == Blank) --to;
  return to - 1;
}

size_t row_hash(const Row& r) {
  return std::hash<std::string_view>{}({reinterpret_cast<const char*>(r.data()), r.size()});
}

}  // namespace

Painter::Painter(Capabilities caps, bool utf8) : caps_(std::move(caps)), utf8_(utf8) {
  clear_ = caps_.clear_or_home();
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F)
      glyphs_[b] = std::string(1, static_cast<char>(b));
    else if (utf8 && b != 0)
      append_utf8(glyphs_[b], cp437_glyph(static_cast<uint8_t>(b)));
    else
      glyphs_[b].assign(1, b == 0 ? ' ' : '?');
  }
}

void Painter::set_size(int rows, int cols) {
  if (rows == rows_ && cols == cols_) return;
  rows_ = rows;
  cols_ = cols;
  forget();
}

void Painter::forget() {
  valid_ = false;
  notice_ = false;
}

void Painter::Motion::add(std::string_view s, int times) {
  if (s.empty()) ok = false;
  if (s.empty() || times <= 0) return;
  parts[count++] = {s.data(), static_cast<uint16_t>(s.size()), static_cast<uint16_t>(times)};
  size += s.size() * static_cast<size_t>(times);
}

void Painter::Motion::add(const Motion& then) {
  ok = ok && then.ok;
  for (int i = 0; i < then.count; ++i) parts[count++] = then.parts[static_cast<size_t>(i)];
  if (then.row != nullptr) {
    row = then.row;
    cells_from = then.cells_from;
    cells_to = then.cells_to;
  }
  size += then.size;
}

// Cursor motions. Each gives the shortest way it knows (ok false where it
// knows none); cup is the way that always works.

Painter::Motion Painter::cells(int from, int to, const Row& now) const {
  // Over cells whose content is known, writing them again moves as well.
  Motion m;
  m.row = &now;
  m.cells_from = static_cast<uint8_t>(from);
  m.cells_to = static_cast<uint8_t>(to);
  for (int c = from; c < to; ++c) m.size += glyphs_[now[c]].size();
  return m;
}

// The shortest of the ways offered. A parametrised string is filled in only
// where it could win: none is shorter than with its smallest parameters.
struct Painter::Shortest {
  explicit Shortest(const Capabilities& c) : caps(c) {}
  const Capabilities& caps;
  Motion best;
  bool found = false;
  bool beats(size_t n) const { return !found || n < best.size; }
  void offer(const Motion& m) {
    if (m.ok && beats(m.size)) best = m, found = true;
  }
  void offer(Motion m, std::string_view s, int times = 1) {
    m.add(s, times);
    offer(m);
  }
  void offer(Motion m, Cap c, int a, int b = 0) {
    if (!caps.has(c) || !beats(m.size + caps.least(c))) return;
    m.add(caps.fill(c, a, b));
    offer(m);
  }
};

Painter::Motion Painter::vertical(int from, int to) const {
  if (from == to) return {};
  const int n = std::abs(to - from);
  Shortest way{caps_};
  way.offer({}, caps_.str(to > from ? Cap::cud1 : Cap::cuu1), n);
  way.offer({}, to > from ? Cap::cud : Cap::cuu, n);
  way.offer({}, Cap::vpa, to);
  way.best.ok = way.found;
  return way.best;
}

Painter::Motion Painter::horizontal(int from, int to, const Row& now) const {
  if (from == to) return {};
  Shortest way{caps_};
  // Right from column `col`, after `before`: the cells themselves, cuf1 or
  // cuf.
  auto forward = [&](const Motion& before, int col) {
    // Each cell takes a byte at least: only a few are worth counting.
    if (way.beats(before.size + static_cast<size_t>(to - col))) {
      Motion m = before;
      m.add(cells(col, to, now));
      way.offer(m);
    }
    way.offer(before, caps_.str(Cap::cuf1), to - col);
    way.offer(before, Cap::cuf, to - col);
  };
  if (to > from) {
    forward({}, from);
  } else {
    way.offer({}, caps_.str(Cap::cub1), from - to);
    way.offer({}, Cap::cub, from - to);
  }
  // CR to the row's start, and on from there.
  Motion cr;
  cr.add("\r");
  if (to == 0)
    way.offer(cr);
  else if (way.beats(2))
    forward(cr, 0);
  way.offer({}, Cap::hpa, to);
  way.best.ok = way.found;
  return way.best;
}

Painter::Motion Painter::plan_move(const Cursor& from, int row, int col, const Row& now) const {
  Shortest way{caps_};
  if (from.state != Cursor::Unknown) {
    if (from.state == Cursor::Known && from.row == row && from.col == col) return {};
    Motion m;
    int from_col = from.col;
    // In the pending wrap only CR and cup say for sure where the cursor goes.
    if (from.state == Cursor::PendingWrap) {
      m.add("\r");
      from_col = 0;
    }
    m.add(vertical(from.row, row));
    if (m.ok) m.add(horizontal(from_col, col, now));
    way.offer(m);
  }
  way.offer({}, Cap::cup, row, col);
  return way.best;
}

void Painter::emit(const Motion& m, std::string& out) const {
  for (int i = 0; i < m.count; ++i) {
    const Motion::Part& p = m.parts[static_cast<size_t>(i)];
    for (int k = 0; k < p.times; ++k) out.append(p.s, p.length);
  }
  if (m.row != nullptr)
    for (int c = m.cells_from; c < m.cells_to; ++c) out += glyphs_[(*m.row)[c]];
}

void Painter::move(Cursor& cur, int row, int col, const Row& now, std::string& out) const {
  emit(plan_move(cur, row, col, now), out);
  cur = {row, col, Cursor::Known};
}

void Painter::advance(Cursor& cur, int cells) const {
  cur.col += cells;
  if (cur.col < cols_) return;
  // Past the last column: without am the cursor stays there; with xenl it
  // waits for the pending wrap; otherwise many terminals said to wrap at once
  // hold the wrap all the same, so nothing is known.
  cur.col = cols_ - 1;
  cur.state = !caps_.am ? Cursor::Known : caps_.xenl ? Cursor::PendingWrap : Cursor::Unknown;
}

void Painter::write_runs(
    int t, const Row& want, int from, int to, Cursor& cur, Row& now, std::string& out) const {
  // Where the last column wraps at once, the window's bottom-right cell would
  // scroll the whole screen; it is left as it is.
  if (caps_.am && !caps_.xenl && t == rows_ - 1 && cols_ == Screen::Cols) to = std::min(to, Screen::Cols - 2);
  for (int c = from; c <= to; ++c) {
    if (now[c] == want[c]) continue;
    move(cur, t, c, now, out);
    const int start = c;
    for (; c <= to && now[c] != want[c]; ++c) {
      out += glyphs_[want[c]];
      now[c] = want[c];
    }
    advance(cur, c - start);
  }
}

void Painter::paint_row_with(
    int t, const Row& want, bool el1, bool el, Cursor& cur, Row& now, std::string& out) const {
  int from = 0;
  if (el1) {
    // From the row's start to its last cell shown before the text wanted.
    from = lead_[t];
    const int q = last_text(now, from);
    move(cur, t, q, now, out);
    out += caps_.str(Cap::el1);
    std::fill(now.begin(), now.begin() + q + 1, Blank);
  }
  if (!el) {
    write_runs(t, want, from, Screen::Cols - 1, cur, now, out);
    return;
  }
  // From the first cell shown after the text wanted to the end.
  const int end = end_[t];
  write_runs(t, want, from, end - 1, cur, now, out);
  const int k = first_text(now, end);
  move(cur, t, k, now, out);
  out += caps_.str(Cap::el);
  std::fill(now.begin() + k, now.end(), Blank);
}

void Painter::paint_row(int t, const Row& want, std::string& out) {
  Row& shown = shown_[t];
  if (shown == want) return;
  // The candidates: the changed cells alone, or with el1 where the start of
  // the row is to be blank and shows text, or el where the end is.
  const bool el1 = caps_.has(Cap::el1) && last_text(shown, lead_[t]) >= 0;
  const bool el = caps_.has(Cap::el) && first_text(shown, end_[t]) < Screen::Cols;
  if (!el1 && !el) {
    write_runs(t, want, 0, Screen::Cols - 1, cursor_, shown, out);
    return;
  }
  size_t best = 0;
  Cursor best_cursor;
  Row best_row{};
  for (int way = 0; way < 4; ++way) {
    const bool left = (way & 1) != 0, right = (way & 2) != 0;
    if ((left && !el1) || (right && !el)) continue;
    Cursor cur = cursor_;
    Row now = shown;
    std::string& bytes = trial_[static_cast<size_t>(way)];
    bytes.clear();
    paint_row_with(t, want, left, right, cur, now, bytes);
    if (way == 0 || bytes.size() < trial_[best].size()) {
      best = static_cast<size_t>(way);
      best_cursor = cur;
      best_row = now;
    }
  }
  out += trial_[best];
  cursor_ = best_cursor;
  shown = best_row;
}

void Painter::paint_rows(const Rows& want, std::string& out) {
  // Rows from `tail` on are to be blank: ed may clear them at once.
  int tail = view_;
  while (tail > 0 && end_[tail - 1] == 0) --tail;
  for (int t = 0; t < tail; ++t) paint_row(t, want[t], out);
  if (tail == view_) return;
  if (!caps_.has(Cap::ed)) {
    for (int t = tail; t < view_; ++t) paint_row(t, want[t], out);
    return;
  }
  const Motion to = plan_move(cursor_, tail, 0, shown_[tail]);
  tail_.clear();
  for (int t = tail; t < view_; ++t) paint_row(t, want[t], tail_);
  if (!tail_.empty() && to.size + caps_.str(Cap::ed).size() < tail_.size()) {
    emit(to, out);
    out += caps_.str(Cap::ed);
    cursor_ = {tail, 0, Cursor::Known};
  } else {
    out += tail_;
  }
}

void Painter::lines(Cap n, Cap one, int count, int row, std::string& out) {
  move(cursor_, row, 0, shown_[row], out);
  const std::string_view many = caps_.fill(n, count);
  const std::string& single = caps_.str(one);
  if (single.empty() || (!many.empty() && many.size() <= single.size() * static_cast<size_t>(count)))
    out += many;
  else
    for (int k = 0; k < count; ++k) out += single;
  // dl brings blank rows up from below the view, il pushes rows out of it.
  Row blanks;
  blanks.fill(Blank);
  auto first = shown_.begin() + row, last = shown_.begin() + view_;
  if (n == Cap::dl) {
    std::move(first + count, last, first);
    std::fill(last - count, last, blanks);
  } else {
    std::move_backward(first, last - count, last);
    std::fill(first, first + count, blanks);
  }
}

bool Painter::scroll(const Rows& want, std::string& out) {
  // Only rows to be written that the terminal shows on another row gain.
  const int n = view_;
  bool moved = false;
  for (int t = 0; t < n && !moved; ++t) {
    if (end_[t] == 0 || want[t] == shown_[t]) continue;
    for (int i = 0; i < n && !moved; ++i) moved = i != t && shown_[i] == want[t];
  }
  if (!moved) return false;
  // The longest common subsequence of the rows shown and the rows wanted,
  // blank rows left out (they cost little to make anew).
  std::array<size_t, Screen::Rows> hs, hw;
  for (int t = 0; t < n; ++t) {
    hs[t] = row_hash(shown_[t]);
    hw[t] = end_[t] == 0 ? 0 : row_hash(want[t]);
  }
  auto match = [&](int i, int j) { return hw[j] != 0 && hs[i] == hw[j]; };
  std::array<std::array<uint8_t, Screen::Rows + 1>, Screen::Rows + 1> lcs{};
  for (int i = n - 1; i >= 0; --i)
    for (int j = n - 1; j >= 0; --j)
      lcs[i][j] = match(i, j) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::vector<std::pair<int, int>> pairs;  // shown row, wanted row
  bool any_moved = false;
  for (int i = 0, j = 0; i < n && j < n;) {
    if (match(i, j) && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
      pairs.emplace_back(i, j);
      any_moved = any_moved || i != j;
      ++i, ++j;
    } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  if (!any_moved) return false;
  pairs.emplace_back(n, n);
  // Between two rows kept, `gone` rows shown and `come` rows wanted: the
  // first of them are written in place, the rest deleted or inserted. All
  // deletes first, top down, so that each insert pushes only blank rows out
  // of the view. After the last row kept nothing need move, but rows pushed
  // below a taller window's view would stay there.
  int deleted = 0;
  for (size_t k = 0, i = 0, j = 0; k < pairs.size(); ++k) {
    const auto [si, wj] = pairs[k];
    const int gone = si - static_cast<int>(i), come = wj - static_cast<int>(j);
    const bool last = k + 1 == pairs.size();
    if (gone > come && !(last && rows_ == n)) {
      lines(Cap::dl, Cap::dl1, gone - come, static_cast<int>(i) + come - deleted, out);
      deleted += gone - come;
    }
    i = static_cast<size_t>(si) + 1, j = static_cast<size_t>(wj) + 1;
  }
  for (size_t k = 0, i = 0, j = 0; k + 1 < pairs.size(); ++k) {
    const auto [si, wj] = pairs[k];
    const int gone = si - static_cast<int>(i), come = wj - static_cast<int>(j);
    if (come > gone) lines(Cap::il, Cap::il1, come - gone, static_cast<int>(j) + gone, out);
    i = static_cast<size_t>(si) + 1, j = static_cast<size_t>(wj) + 1;
  }
  return true;
}

void Painter::paint(const Screen& s, std::string& out, uint32_t changed) {
  if (!fits()) return;
  if (!valid_) {
    out += clear_;
    for (Row& r : shown_) r.fill(Blank);
    cursor_ = {0, 0, Cursor::Known};
    valid_ = true;
    notice_ = false;
    changed = AllRows;
  }
  const int view = std::min(rows_, static_cast<int>(Screen::Rows));
  const int top = view < Screen::Rows && s.row() == Screen::Rows - 1 ? 1 : 0;
  if (top != top_ || view != view_) changed = AllRows;
  top_ = top;
  view_ = view;
  bool any = false;
  for (int t = 0; t < view; ++t) {
    if ((changed >> (t + top) & 1u) != 0) {
      const Screen::Chars& from = s.chars(t + top);
      Row& w = want_[t];
      if (utf8_) {
        for (int c = 0; c < Screen::Cols; ++c) w[c] = from[c] == 0 ? Blank : from[c];
      } else {
        for (int c = 0; c < Screen::Cols; ++c) {
          const uint8_t b = from[c];
          w[c] = b == 0 ? Blank : b >= 0x20 && b < 0x7F ? b : '?';
        }
      }
      lead_[t] = static_cast<uint8_t>(first_text(w));
      end_[t] = static_cast<uint8_t>(lead_[t] == Screen::Cols ? 0 : last_text(w) + 1);
    }
    any = any || want_[t] != shown_[t];
  }
  if (any) {
    // Drawn row by row, and, where rows only moved up or down, also with
    // them moved there first: the shorter is sent.
    const bool can_scroll =
        (caps_.has(Cap::il) || caps_.has(Cap::il1)) && (caps_.has(Cap::dl) || caps_.has(Cap::dl1));
    const Rows before = shown_;
    const Cursor cursor = cursor_;
    scrolled_.clear();
    if (can_scroll && scroll(want_, scrolled_)) {
      paint_rows(want_, scrolled_);
      const Rows after = shown_;
      const Cursor cursor_after = cursor_;
      shown_ = before;
      cursor_ = cursor;
      const size_t mark = out.size();
      paint_rows(want_, out);
      if (out.size() - mark > scrolled_.size()) {
        out.resize(mark);
        out += scrolled_;
        shown_ = after;
        cursor_ = cursor_after;
      }
    } else {
      paint_rows(want_, out);
    }
  }
  const int row = s.row() - top;
  move(cursor_, row, s.col(), shown_[row], out);
}

void Painter::paint_notice(std::string& out) {
  if (notice_ || rows_ <= 0 || cols_ <= 0) return;
  out += clear_;
  const std::vector<std::string> lines = notice_lines(rows_, cols_);
  for (size_t row = 0; row < lines.size(); ++row) {
    if (row > 0) out += "\r\n";
    out += lines[row];
  }
  out += caps_.fill(Cap::cup, 0, 0);
  valid_ = false;
  notice_ = true;
}

}  // namespace korvalen
