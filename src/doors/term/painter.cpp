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
using Rows = std::array<Row, Screen::Rows>;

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

// What is sent for a cell byte: printable ASCII as itself, NUL as a blank,
// the others as their code page 437 glyph where the terminal takes UTF-8,
// else as "?".
std::string glyph_of(int b, bool utf8) {
  if (b >= 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
  if (b == 0 || !utf8) return std::string(1, b == 0 ? ' ' : '?');
  std::string s;
  append_utf8(s, cp437_glyph(static_cast<uint8_t>(b)));
  return s;
}

// The byte of a cell's look: NUL as a blank; without UTF-8, every byte
// outside printable ASCII as "?".
uint8_t look_of(uint8_t b, bool utf8) {
  if (b == 0) return Blank;
  return utf8 || (b >= 0x20 && b < 0x7F) ? b : '?';
}

size_t row_hash(const Row& r) {
  return std::hash<std::string_view>{}({reinterpret_cast<const char*>(r.data()), r.size()});
}

// The rows shown and the rows wanted by their hashes; a row wanted blank is
// left out (0), as blank rows cost little to make anew.
struct RowHashes {
  std::array<size_t, Screen::Rows> shown, wanted;
  bool match(int i, int j) const { return wanted[j] != 0 && shown[i] == wanted[j]; }
};

RowHashes hash_rows(
    const Rows& shown, const Rows& want, const std::array<uint8_t, Screen::Rows>& end, int n) {
  RowHashes h;
  for (int t = 0; t < n; ++t) {
    h.shown[t] = row_hash(shown[t]);
    h.wanted[t] = end[t] == 0 ? 0 : row_hash(want[t]);
  }
  return h;
}

// [i][j]: the length of the longest common subsequence of the rows shown
// from i and the rows wanted from j on, up to row n.
using LcsLengths = std::array<std::array<uint8_t, Screen::Rows + 1>, Screen::Rows + 1>;

LcsLengths lcs_lengths(const RowHashes& h, int n) {
  LcsLengths lcs{};
  for (int i = n - 1; i >= 0; --i)
    for (int j = n - 1; j >= 0; --j)
      lcs[i][j] = h.match(i, j) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  return lcs;
}

// The longest common subsequence of the first n rows shown and wanted: pairs
// of a row shown and the row wanted that it can become, top down.
std::vector<std::pair<int, int>> common_rows(const RowHashes& h, int n) {
  const LcsLengths lcs = lcs_lengths(h, n);
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0, j = 0; i < n && j < n;) {
    if (h.match(i, j) && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
      pairs.emplace_back(i, j);
      ++i, ++j;
    } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return pairs;
}

// Before a row kept: the `gone` rows shown from row `shown` on and the `come`
// rows wanted from row `wanted` on, which lie between it and the row kept
// before. The first of them are written in place, the rest deleted or
// inserted. `last`: the gap before the end of the view.
struct Gap {
  int shown, wanted, gone, come;
  bool last;
};

template <class F>
void for_each_gap(const std::vector<std::pair<int, int>>& kept, F&& f) {
  int i = 0, j = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    const auto [si, wj] = kept[k];
    f(Gap{i, j, si - i, wj - j, k + 1 == kept.size()});
    i = si + 1, j = wj + 1;
  }
}

}  // namespace

Painter::Painter(Capabilities caps, bool utf8) : caps_(std::move(caps)) {
  clear_ = caps_.clear_or_home();
  // Every way right but the cells themselves and cuf1 (CR and on from the
  // row's start costs more than one of these).
  right_many_ = caps_.least(Cap::cup);
  for (Cap c : {Cap::cuf, Cap::hpa})
    if (caps_.has(c)) right_many_ = std::min(right_many_, caps_.least(c));
  for (int b = 0; b < 256; ++b) {
    looks_[b] = look_of(static_cast<uint8_t>(b), utf8);
    const std::string g = glyph_of(b, utf8);
    glyphs_[b].size = static_cast<uint8_t>(g.copy(glyphs_[b].bytes.data(), glyphs_[b].bytes.size()));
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
  for (int c = from; c < to; ++c) m.size += glyphs_[now[c]].size;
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
  // Each a copy of `m` only where it would win: motions are offered often.
  void offer(const Motion& m, std::string_view s, int times = 1) {
    if (times <= 0) return offer(m);
    if (s.empty() || !m.ok || !beats(m.size + s.size() * static_cast<size_t>(times))) return;
    best = m;
    best.add(s, times);
    found = true;
  }
  void offer(const Motion& m, Cap c, int a, int b = 0) {
    if (!caps.has(c) || !beats(m.size + caps.least(c))) return;
    offer(m, caps.fill(c, a, b));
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
    for (int c = m.cells_from; c < m.cells_to; ++c) put((*m.row)[c], out);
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
    for (;;) {
      for (; c <= to && now[c] != want[c]; ++c) {
        put(want[c], out);
        now[c] = want[c];
      }
      // The cells up to the next to change are written again where no
      // motion past them can be shorter: plan_move would take them too.
      const size_t most = right_many_;
      int next = c;
      size_t bytes = 0;
      for (; next <= to && now[next] == want[next] && bytes <= most; ++next) bytes += glyphs_[now[next]].size;
      if (next > to || bytes > fewest_right(next - c)) break;
      for (; c < next; ++c) put(now[c], out);
    }
    advance(cur, c - start);
  }
}

size_t Painter::fewest_right(int n) const {
  return caps_.has(Cap::cuf1) ? std::min(right_many_, caps_.str(Cap::cuf1).size() * static_cast<size_t>(n))
                              : right_many_;
}

int Painter::closest(const Cursor& cur, int t, int lo, int hi, const Row& now) const {
  const int own = std::clamp(cur.col, lo, hi);
  int best = lo;
  size_t least = plan_move(cur, t, lo, now).size;
  auto consider = [&](int c) {
    const size_t n = plan_move(cur, t, c, now).size;
    if (n < least) best = c, least = n;
  };
  if (hi != lo) consider(hi);
  if (own != lo && own != hi) consider(own);
  return best;
}

Painter::Slide Painter::slide_of(int t, const Row& shown) const {
  // The two texts end alike from where they differ last; that much of the
  // end moves as it is, where the terminal can move it.
  const Row& want = want_[t];
  const int was = last_text(shown) + 1, end = end_[t];
  if (was == 0 || end == 0 || was == end) return {};
  if (was > end ? !caps_.has(Cap::dch) && !caps_.has(Cap::dch1) : !caps_.has(Cap::ich)) return {};
  const int most = std::min(was, end);
  int same = 0;
  while (same < most && shown[was - 1 - same] == want[end - 1 - same]) ++same;
  if (same == 0) return {};
  return {most - same, end - was};
}

void Painter::slide(const Slide& sl, Row& now, std::string& out) const {
  const auto at = now.begin() + sl.col;
  if (sl.by < 0) {
    // The cells after those deleted come left; blanks come in at the end.
    times(Cap::dch, caps_.str(Cap::dch1), -sl.by, out);
    std::move(at - sl.by, now.end(), at);
    std::fill(now.end() + sl.by, now.end(), Blank);
  } else {
    // The cells from `col` on go right, past the end of the text: only
    // blanks are pushed out of the row.
    times(Cap::ich, {}, sl.by, out);
    std::move_backward(at, now.end() - sl.by, now.end());
    std::fill(at, at + sl.by, Blank);
  }
}

void Painter::paint_row_with(
    int t, const Row& want, bool el1, const Slide& sl, bool el, Cursor& cur, Row& now,
    std::string& out) const {
  int from = 0;
  if (el1) {
    // From the row's start to a cell between its last shown before the text
    // wanted and that text.
    from = lead_[t];
    const int q = closest(cur, t, last_text(now, from), from - 1, now);
    move(cur, t, q, now, out);
    out += caps_.str(Cap::el1);
    std::fill(now.begin(), now.begin() + q + 1, Blank);
  }
  if (sl.by != 0) {
    // The cells before the slide first: writing them ends where it starts.
    write_runs(t, want, from, sl.col - 1, cur, now, out);
    move(cur, t, sl.col, now, out);
    slide(sl, now, out);
    from = sl.col;
  }
  if (!el) {
    write_runs(t, want, from, Screen::Cols - 1, cur, now, out);
    return;
  }
  // From a cell between the text wanted and the first shown after it to the
  // end.
  const int end = end_[t];
  write_runs(t, want, from, end - 1, cur, now, out);
  const int k = first_text(now, end);
  if (k == Screen::Cols) return;
  const int c = closest(cur, t, end, k, now);
  move(cur, t, c, now, out);
  out += caps_.str(Cap::el);
  std::fill(now.begin() + c, now.end(), Blank);
}

void Painter::paint_row(int t, const Row& want, std::string& out) {
  Row& shown = shown_[t];
  if (shown == want) return;
  // The candidates: the changed cells alone, or with el1 where the start of
  // the row is to be blank and shows text, el where the end is, or the end
  // of the text slid where it stays the same but moves.
  const bool el1 = caps_.has(Cap::el1) && last_text(shown, lead_[t]) >= 0;
  const bool el = caps_.has(Cap::el) && first_text(shown, end_[t]) < Screen::Cols;
  const Slide sl = slide_of(t, shown);
  if (!el1 && !el && sl.by == 0)
    write_runs(t, want, 0, Screen::Cols - 1, cursor_, shown, out);
  else
    paint_row_cheapest(t, want, el1, sl, el, out);
}

void Painter::paint_row_cheapest(
    int t, const Row& want, bool el1, const Slide& sl, bool el, std::string& out) {
  size_t best = 0;
  Cursor best_cursor;
  Row best_row{};
  for (size_t way = 0; way < trial_.size(); ++way) {
    const bool left = (way & 1) != 0, right = (way & 2) != 0, slid = (way & 4) != 0;
    if ((left && !el1) || (right && !el) || (slid && sl.by == 0)) continue;
    Cursor cur = cursor_;
    Row now = shown_[t];
    std::string& bytes = trial_[way];
    bytes.clear();
    paint_row_with(t, want, left, slid ? sl : Slide{}, right, cur, now, bytes);
    if (way == 0 || bytes.size() < trial_[best].size()) {
      best = way;
      best_cursor = cur;
      best_row = now;
    }
  }
  out += trial_[best];
  cursor_ = best_cursor;
  shown_[t] = best_row;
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
  times(n, caps_.str(one), count, out);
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

void Painter::times(Cap n, const std::string& one, int count, std::string& out) const {
  const std::string_view many = caps_.fill(n, count);
  if (one.empty() || (!many.empty() && many.size() <= one.size() * static_cast<size_t>(count)))
    out += many;
  else
    for (int k = 0; k < count; ++k) out += one;
}

bool Painter::moved_row(const Rows& want) const {
  const auto shown = shown_.begin(), shown_end = shown_.begin() + view_;
  for (int t = 0; t < view_; ++t) {
    // Not shown on its own row, so found on another if found at all.
    if (end_[t] != 0 && want[t] != shown_[t] && std::find(shown, shown_end, want[t]) != shown_end)
      return true;
  }
  return false;
}

bool Painter::scroll(const Rows& want, std::string& out) {
  // Only rows to be written that the terminal shows on another row gain.
  if (!moved_row(want)) return false;
  std::vector<std::pair<int, int>> kept = common_rows(hash_rows(shown_, want, end_, view_), view_);
  if (std::none_of(kept.begin(), kept.end(), [](auto k) { return k.first != k.second; })) return false;
  kept.emplace_back(view_, view_);
  // All deletes first, top down, so that each insert pushes only blank rows
  // out of the view. After the last row kept nothing need move, but rows
  // pushed below a taller window's view would stay there.
  int deleted = 0;
  for_each_gap(kept, [&](const Gap& g) {
    if (g.gone <= g.come || (g.last && rows_ == view_)) return;
    lines(Cap::dl, Cap::dl1, g.gone - g.come, g.shown + g.come - deleted, out);
    deleted += g.gone - g.come;
  });
  for_each_gap(kept, [&](const Gap& g) {
    if (!g.last && g.come > g.gone) lines(Cap::il, Cap::il1, g.come - g.gone, g.wanted + g.gone, out);
  });
  return true;
}

void Painter::paint(const Screen& s, std::string& out, uint32_t changed) {
  if (!fits()) return;
  if (!valid_) {
    start_cleared(out);
    changed = AllRows;
  }
  if (frame_view(s)) changed = AllRows;
  if (take_rows(s, changed)) draw(out);
  const int row = s.row() - top_;
  move(cursor_, row, s.col(), shown_[row], out);
}

void Painter::start_cleared(std::string& out) {
  out += clear_;
  for (Row& r : shown_) r.fill(Blank);
  cursor_ = {0, 0, Cursor::Known};
  valid_ = true;
  notice_ = false;
}

bool Painter::frame_view(const Screen& s) {
  const int view = std::min(rows_, static_cast<int>(Screen::Rows));
  const int top = view < Screen::Rows && s.row() == Screen::Rows - 1 ? 1 : 0;
  const bool moved = top != top_ || view != view_;
  top_ = top;
  view_ = view;
  return moved;
}

bool Painter::take_rows(const Screen& s, uint32_t changed) {
  bool any = false;
  for (int t = 0; t < view_; ++t) {
    if ((changed >> (t + top_) & 1u) != 0) take_row(t, s.chars(t + top_));
    any = any || want_[t] != shown_[t];
  }
  return any;
}

void Painter::take_row(int t, const Screen::Chars& from) {
  Row& w = want_[t];
  for (int c = 0; c < Screen::Cols; ++c) w[c] = looks_[from[c]];
  lead_[t] = static_cast<uint8_t>(first_text(w));
  end_[t] = static_cast<uint8_t>(lead_[t] == Screen::Cols ? 0 : last_text(w) + 1);
}

void Painter::draw(std::string& out) {
  const bool can_scroll =
      (caps_.has(Cap::il) || caps_.has(Cap::il1)) && (caps_.has(Cap::dl) || caps_.has(Cap::dl1));
  const Rows before = shown_;
  const Cursor cursor = cursor_;
  scrolled_.clear();
  if (!can_scroll || !scroll(want_, scrolled_)) {
    paint_rows(want_, out);
    return;
  }
  paint_rows(want_, scrolled_);
  const Rows after = shown_;
  const Cursor cursor_after = cursor_;
  // Row by row from where the terminal stood; the scrolled bytes only where
  // they are fewer.
  shown_ = before;
  cursor_ = cursor;
  const size_t mark = out.size();
  paint_rows(want_, out);
  if (out.size() - mark <= scrolled_.size()) return;
  out.resize(mark);
  out += scrolled_;
  shown_ = after;
  cursor_ = cursor_after;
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
