#include "console/painter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/cp437.h"

// From the terminfo library; declared here so that its header's macros (one
// for every capability name) stay out of this file.
extern "C" char* tiparm(const char*, ...);

namespace korvalen {

namespace {

constexpr uint8_t Blank = ' ';
// Fewer cells to change than this are written, never slid.
constexpr int MinSlid = 6;
const char* const PasteOn = "\x1b[?2004h";
const char* const PasteOff = "\x1b[?2004l";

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

void keep_shorter(std::string& best, std::string cand) {
  if (cand.size() < best.size()) best = std::move(cand);
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

Painter::Painter(TerminalCaps caps, bool utf8) : caps_(std::move(caps)), utf8_(utf8) {
  for (int b = 0; b < 256; ++b) {
    std::string& g = glyphs_[b];
    if (b == 0)
      g = " ";
    else if (b >= 0x20 && b < 0x7F)
      g = std::string(1, static_cast<char>(b));
    else if (utf8)
      append_utf8(g, cp437_glyph(static_cast<uint8_t>(b)));
    else
      g = "?";
    glyph_len_[b] = static_cast<uint8_t>(g.size());
    shown_as_[b] = b == 0 ? ' ' : utf8 || (b >= 0x20 && b < 0x7F) ? static_cast<uint8_t>(b) : '?';
  }
  if (caps_.clear.empty()) {
    // Home and erase to the end, or at least home: paint() then writes every
    // cell it does not know to be blank.
    caps_.clear = param(caps_.cup, 0, 0) + caps_.ed;
  }
}

int Painter::memo_slot(const std::string& cap) const {
  const std::string* const one[] = {&caps_.hpa, &caps_.vpa, &caps_.cuf, &caps_.cub, &caps_.cud, &caps_.cuu,
                                    &caps_.ech, &caps_.il,  &caps_.dl,  &caps_.ich, &caps_.dch};
  static_assert(sizeof one / sizeof one[0] == MemoCaps);
  for (int i = 0; i < MemoCaps; ++i)
    if (one[i] == &cap) return i;
  return -1;
}

// tparm parses its format on every call; the same few motions are asked for
// over and over, so each is worked out once.
std::string Painter::memoised(
    Memo& m, size_t i, size_t size, const std::string& cap, int a, int b, bool two) const {
  if (m.empty()) m.resize(size);
  Short& e = m[i];
  if (e.len == Short::Unknown) {
    const char* t = two ? tiparm(cap.c_str(), a, b) : tiparm(cap.c_str(), a);
    const size_t n = t != nullptr ? std::strlen(t) : 0;
    if (n > sizeof e.text) return std::string(t, n);  // too long to keep
    std::memcpy(e.text, t, n);
    e.len = static_cast<uint8_t>(n);
  }
  return std::string(e.text, e.len);
}

std::string Painter::param(const std::string& cap, int a) const {
  if (cap.empty()) return {};
  const int slot = memo_slot(cap);
  if (slot >= 0 && a >= 0 && a < MemoArgs) return memoised(memo1_[slot], a, MemoArgs, cap, a, 0, false);
  const char* t = tiparm(cap.c_str(), a);
  return t != nullptr ? std::string(t) : std::string();
}

std::string Painter::param(const std::string& cap, int a, int b) const {
  if (cap.empty()) return {};
  if (&cap == &caps_.cup && a >= 0 && a < Screen::Rows && b >= 0 && b < Screen::Cols)
    return memoised(cup_memo_[a], b, Screen::Cols, cap, a, b, true);
  if (&cap == &caps_.rep) {
    // A screen repeats few characters, each a few different times.
    for (const RepMemo& m : rep_memo_)
      if (m.ch == a && m.n == b) return std::string(m.text.text, m.text.len);
    const char* t = tiparm(cap.c_str(), a, b);
    std::string out = t != nullptr ? std::string(t) : std::string();
    RepMemo& m = rep_memo_[rep_next_++ % rep_memo_.size()];
    if (out.size() <= sizeof m.text.text) {
      m.ch = a;
      m.n = b;
      m.text.len = static_cast<uint8_t>(out.size());
      std::memcpy(m.text.text, out.data(), out.size());
    }
    return out;
  }
  const char* t = tiparm(cap.c_str(), a, b);
  return t != nullptr ? std::string(t) : std::string();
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

std::string Painter::enter() const { return caps_.smcup + caps_.sgr0 + caps_.smkx + PasteOn; }

std::string Painter::leave() const {
  return (caps_.rmcup.empty() || caps_.smcup.empty() ? caps_.clear : caps_.rmcup) + caps_.rmkx + PasteOff;
}

// Cursor motion. Each returns the shortest way it knows, or an empty string
// where it knows none (or none is needed).

std::string Painter::vertical(int from, int to) const {
  if (from == to) return {};
  const int n = std::abs(to - from);
  const std::string& one = to > from ? caps_.cud1 : caps_.cuu1;
  std::string best = param(to > from ? caps_.cud : caps_.cuu, n);
  std::string at = param(caps_.vpa, to);
  if (best.empty() || (!at.empty() && at.size() < best.size())) best = at;
  if (!one.empty() && (best.empty() || one.size() * n < best.size())) best = repeated(one, n);
  return best;
}

std::string Painter::horizontal(int from, int to, const Row* now) const {
  if (from == to) return {};
  std::string best = param(caps_.hpa, to);
  auto offer = [&best](std::string cand) {
    if (!cand.empty() && (best.empty() || cand.size() < best.size())) best = std::move(cand);
  };
  auto forward = [&](int a, int b) {
    // Over cells whose content is known, writing them again moves as well.
    std::string out;
    if (a == b) return out;
    if (now != nullptr) {
      out = param(caps_.cuf, b - a);
      // The cells themselves only where they are shorter: counted first.
      size_t len = 0;
      for (int c = a; c < b && (out.empty() || len < out.size()); ++c) len += glyph_len_[(*now)[c]];
      if (out.empty() || len < out.size()) {
        out.clear();
        for (int c = a; c < b; ++c) out += glyph((*now)[c]);
      }
    } else {
      out = param(caps_.cuf, b - a);
    }
    if (!caps_.cuf1.empty() && (out.empty() || caps_.cuf1.size() * (b - a) < out.size()))
      out = repeated(caps_.cuf1, b - a);
    return out;
  };
  if (to > from) {
    offer(forward(from, to));
  } else {
    offer(param(caps_.cub, from - to));
    if (!caps_.cub1.empty()) offer(repeated(caps_.cub1, from - to));
  }
  if (to == 0)
    offer("\r");
  else if (std::string f = forward(0, to); !f.empty())
    offer("\r" + f);
  return best;
}

std::string Painter::move(const Pen& p, int row, int col, const Row* now) const {
  std::string best = param(caps_.cup, row, col);
  if (p.state == Col::Unknown) return best;
  const int from = p.state == Col::Known ? p.col : 0;
  if (p.state == Col::Known && p.row == row && p.col == col) return {};
  std::string v = vertical(p.row, row);
  if (p.row != row && v.empty()) return best;
  std::string h = horizontal(from, col, now);
  if (from != col && h.empty()) return best;
  std::string cand = (p.state == Col::Pending ? "\r" + v : v) + h;
  keep_shorter(best, std::move(cand));
  return best;
}

void Painter::put(Pen& p, std::string& o, uint8_t b, int count) const {
  o += count > 1 ? param(caps_.rep, b, count) : glyph(b);
  p.col += count;
  if (p.col >= cols_) {
    if (!caps_.am)
      p.col = cols_ - 1;
    else if (caps_.xenl)
      p.state = Col::Pending;
    else  // many terminals said to wrap at once hold the wrap: place the cursor afresh
      p.state = Col::Unknown;
  }
}

void Painter::write_cells(Pen& p, std::string& o, int t, const Row& want, Row& now, int from, int to) const {
  // Where the last column wraps at once, the window's bottom-right cell would
  // scroll the whole screen; it is left as it is.
  const bool corner = caps_.am && !caps_.xenl && t == rows_ - 1;
  int i = from;
  while (i <= to) {
    if (now[i] == want[i] || (corner && i == cols_ - 1)) {
      ++i;
      continue;
    }
    o += move(p, t, i, &now);
    p = Pen{t, i, Col::Known};
    int j = i;
    while (j + 1 <= to && now[j + 1] != want[j + 1] && !(corner && j + 1 == cols_ - 1)) ++j;
    int k = i;
    while (k <= j) {
      const uint8_t b = want[k];
      int n = 1;
      while (k + n <= j && want[k + n] == b) ++n;
      if (n > 4 && b == Blank && !caps_.ech.empty()) {
        std::string erase = param(caps_.ech, n);
        std::string on = k + n <= j ? horizontal(k, k + n, nullptr) : std::string();
        if (!erase.empty() && erase.size() + on.size() < static_cast<size_t>(n)) {
          o += erase;
          o += on;
          std::fill(now.begin() + k, now.begin() + k + n, Blank);
          if (k + n <= j) p.col = k + n;
          k += n;
          continue;
        }
      }
      if (n > 4 && b > Blank && b < 0x7F && !caps_.rep.empty()) {
        std::string r = param(caps_.rep, b, n);
        if (!r.empty() && r.size() < static_cast<size_t>(n)) {
          put(p, o, b, n);
          std::fill(now.begin() + k, now.begin() + k + n, b);
          k += n;
          continue;
        }
      }
      put(p, o, b);
      now[k] = b;
      ++k;
    }
    i = j + 1;
  }
}

bool Painter::worth_sliding(const Row& want, const Row& shown, int f, int l) {
  // A slide pays only where runs of the text wanted are on the row already,
  // elsewhere: the four-cell runs that are to change must be found in what
  // it shows.
  auto key = [](const Row& r, int c) {
    return (static_cast<unsigned>((r[c] * 31u + r[c + 1]) * 31u + r[c + 2]) * 31u + r[c + 3]) & 1023u;
  };
  std::array<uint64_t, 16> seen{};
  for (int c = 0; c + 3 < Screen::Cols; ++c) {
    const unsigned k = key(shown, c);
    seen[k >> 6] |= uint64_t{1} << (k & 63);
  }
  int found = 0, looked = 0;
  for (int c = f; c + 3 < Screen::Cols && c <= l; ++c) {
    if (want[c] == shown[c] || want[c] == Blank) continue;
    const unsigned k = key(want, c);
    ++looked;
    found += seen[k >> 6] >> (k & 63) & 1;
  }
  // Most of them, where text moved; a few by chance, where it is new.
  return found >= 4 && 4 * found >= looked;
}

Painter::Slide Painter::find_slide(const Row& want, const Row& shown, int f, int l) const {
  // For every distance, the column to delete or insert at that leaves most
  // cells as wanted: those in front of it as they are, those behind it moved.
  const bool can_delete = !caps_.dch.empty() || !caps_.dch1.empty();
  const bool can_insert = !caps_.ich.empty() || !caps_.ich1.empty();
  Slide best;
  if (!can_delete && !can_insert) return best;
  std::array<int, Screen::Cols + 1> same{};    // same[c]: cells before c as wanted already
  std::array<int, Screen::Cols + 1> blanks{};  // blanks[c]: cells before c wanted blank
  for (int c = 0; c < Screen::Cols; ++c) {
    same[c + 1] = same[c] + (want[c] == shown[c]);
    blanks[c + 1] = blanks[c] + (want[c] == Blank);
  }
  const int base = same[Screen::Cols];
  // Not worth it unless it saves more cells than the control string costs.
  int best_score = base + 4;
  // Cells before f are as wanted: nothing there is slid.
  for (int d = 1; d < Screen::Cols - base && d <= l - f; ++d) {
    if (can_delete) {
      // Deleting d at p: cells p+d.. come to p.., blanks fill the end.
      int behind = blanks[Screen::Cols] - blanks[Screen::Cols - d];
      for (int p = Screen::Cols - d - 1; p >= f; --p) {
        behind += want[p] == shown[p + d];
        if (same[p] + behind > best_score) {
          best_score = same[p] + behind;
          best = Slide{p, -d};
        }
      }
    }
    if (can_insert) {
      // Inserting d at p: blanks at p..p+d-1, cells p.. go to p+d..
      int behind = 0;
      for (int p = Screen::Cols - d - 1; p >= f; --p) {
        behind += want[p + d] == shown[p];
        const int score = same[p] + blanks[p + d] - blanks[p] + behind;
        if (score > best_score) {
          best_score = score;
          best = Slide{p, d};
        }
      }
    }
  }
  return best;
}

std::vector<Painter::Slide> Painter::find_slides(const Row& want, const Row& shown, int f, int l) const {
  // Each cell wanted is taken from the one `o` columns to its left (blank
  // past either end); o changes from one run of cells to the next at the
  // price of a slide. The cheapest runs, by cells left to write, win.
  std::vector<Slide> out;
  const bool can_delete = !caps_.dch.empty() || !caps_.dch1.empty();
  const bool can_insert = !caps_.ich.empty() || !caps_.ich1.empty();
  if (!can_delete || !can_insert) return out;
  constexpr int Far = 20;  // the farthest slide looked at
  const int M = std::min(Far, l - f);
  const int N = 2 * M + 1;   // offsets -M..M
  constexpr int Change = 8;  // about a slide's bytes and the motion to it
  std::array<int, 2 * Far + 1> cost;
  std::fill(cost.begin(), cost.begin() + N, Change);
  cost[M] = 0;
  // from[c][o]: the offset cells before c had, where it changed at c. Cells
  // before f are as wanted where they are.
  std::array<std::array<int8_t, 2 * Far + 1>, Screen::Cols> from;
  for (int c = f; c < Screen::Cols; ++c) {
    int least = 0;
    for (int o = 1; o < N; ++o)
      if (cost[o] < cost[least]) least = o;
    for (int o = 0; o < N; ++o) {
      const int src = c - (o - M);
      const uint8_t there = src >= 0 && src < Screen::Cols ? shown[src] : Blank;
      if (cost[least] + Change < cost[o]) {
        cost[o] = cost[least] + Change;
        from[c][o] = static_cast<int8_t>(least);
      } else {
        from[c][o] = static_cast<int8_t>(o);
      }
      cost[o] += want[c] != there;
    }
  }
  int o = 0;
  for (int k = 1; k < N; ++k)
    if (cost[k] < cost[o]) o = k;
  for (int c = Screen::Cols - 1; c >= f; --c) {
    const int before = c == f ? M : from[c][o];
    if (c == f && o != M) out.push_back(Slide{f, o - M});
    if (c > f && before != o) {
      out.push_back(Slide{c, o - before});
      o = before;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string Painter::slide(const Slide& sl, Row& now) const {
  // Nothing slides in from beyond the row's end.
  const int n = std::min(std::abs(sl.by), Screen::Cols - sl.col);
  // Cells pushed past the 80th column of a wider window would stay there.
  if (sl.by > 0 && cols_ > Screen::Cols &&
      !std::all_of(now.end() - n, now.end(), [](uint8_t b) { return b == Blank; }))
    return {};
  std::string o = sl.by < 0 ? lines(caps_.dch, caps_.dch1, n) : lines(caps_.ich, caps_.ich1, n);
  if (o.empty()) return o;
  if (sl.by < 0) {
    std::copy(now.begin() + sl.col + n, now.end(), now.begin() + sl.col);
    std::fill(now.end() - n, now.end(), Blank);
  } else {
    std::copy_backward(now.begin() + sl.col, now.end() - n, now.end());
    std::fill(now.begin() + sl.col, now.begin() + sl.col + n, Blank);
  }
  return o;
}

void Painter::paint_row(int t, const Row& want, std::string& out) {
  Row& shown = shown_[t];
  if (shown == want) return;
  int lead = 0;
  while (lead < Screen::Cols && want[lead] == Blank) ++lead;
  int end = Screen::Cols;  // one past the last non-blank cell wanted
  while (end > 0 && want[end - 1] == Blank) --end;

  // Each way of changing the row is tried on a copy; the shortest is kept.
  std::string best;
  Pen best_pen;
  Row best_now{};
  bool have = false;
  auto attempt = [&](const Pen& start, const Row& start_row, const std::string& start_out) {
    int f = 0;
    while (f < Screen::Cols && start_row[f] == want[f]) ++f;
    int l = Screen::Cols - 1;
    while (l >= f && start_row[l] == want[l]) --l;
    for (bool clear_left : {false, true}) {
      if (clear_left && (caps_.el1.empty() || f >= lead)) continue;
      for (bool clear_right : {false, true}) {
        if (clear_right && (caps_.el.empty() || l < end)) continue;
        Pen p = start;
        Row now = start_row;
        std::string o = start_out;
        int from = f;
        if (clear_left) {
          int q = lead - 1;
          while (now[q] == Blank) --q;
          o += move(p, t, q, &now);
          p = Pen{t, q, Col::Known};
          o += caps_.el1;
          std::fill(now.begin(), now.begin() + q + 1, Blank);
          from = lead;
        }
        if (f < Screen::Cols) write_cells(p, o, t, want, now, from, clear_right ? end - 1 : l);
        if (clear_right) {
          int k = end;
          while (k < Screen::Cols && now[k] == Blank) ++k;
          if (k < Screen::Cols) {
            o += move(p, t, k, &now);
            p = Pen{t, k, Col::Known};
            o += caps_.el;
          }
        }
        if (!have || o.size() < best.size()) {
          best = std::move(o);
          best_pen = p;
          best_now = now;
          have = true;
        }
        if (f == Screen::Cols) return;
      }
    }
  };
  attempt(pen_, shown, std::string());
  // Text that only moved along the row may be slid there instead: by one
  // slide, or, where parts of it moved by different distances, by several.
  auto try_slides = [&](const std::vector<Slide>& slides) {
    Pen p = pen_;
    Row now = shown;
    std::string o;
    for (const Slide& sl : slides) {
      o += move(p, t, sl.col, &now);
      p = Pen{t, sl.col, Col::Known};
      const std::string s = slide(sl, now);
      if (s.empty() || o.size() + s.size() >= best.size()) return;
      o += s;
    }
    attempt(p, now, o);
  };
  // Only worth looking for where enough cells change.
  int f = 0;
  while (shown[f] == want[f]) ++f;
  int l = Screen::Cols - 1;
  while (shown[l] == want[l]) --l;
  int changed = 0;
  for (int c = f; c <= l; ++c) changed += shown[c] != want[c];
  if (changed >= MinSlid && worth_sliding(want, shown, f, l)) {
    if (const Slide sl = find_slide(want, shown, f, l); sl.by != 0) try_slides({sl});
    if (std::vector<Slide> slides = find_slides(want, shown, f, l); slides.size() > 1) try_slides(slides);
  }
  out += best;
  pen_ = best_pen;
  shown = want;
  // The corner cell was not written (see write_cells); the picture keeps
  // what is there.
  if (caps_.am && !caps_.xenl && t == rows_ - 1 && cols_ == Screen::Cols)
    shown[Screen::Cols - 1] = best_now[Screen::Cols - 1];
}

bool Painter::blank(const Row& r) {
  static const Row blanks = [] {
    Row b;
    b.fill(Blank);
    return b;
  }();
  return std::memcmp(r.data(), blanks.data(), r.size()) == 0;
}

uint64_t Painter::row_key(const Row& r) {
  // Rows are compared by this first: a word at a time, not for strength.
  uint64_t h = 0;
  for (size_t i = 0; i < r.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, r.data() + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15u;
  }
  return h;
}

std::string Painter::lines(const std::string& n_lines, const std::string& one, int n) const {
  std::string s = param(n_lines, n);
  if (!one.empty() && (s.empty() || one.size() * n < s.size())) s = repeated(one, n);
  return s;
}

Painter::Shift Painter::find_shift(const Rows& want, int view, int skip) const {
  // For each distance, the rows that the terminal already shows that far
  // away and that would otherwise be written again; the distance with the
  // most of them wins (skip: the distance tried already).
  Shift best;
  std::array<bool, Screen::Rows> want_blank{}, shown_blank{}, changed{};
  std::array<uint64_t, Screen::Rows> want_key{}, shown_key{};
  for (int t = 0; t < Screen::Rows; ++t) {
    shown_blank[t] = blank(shown_[t]);
    shown_key[t] = row_key(shown_[t]);
  }
  // Only rows to be written that the terminal shows elsewhere can gain.
  bool any = false;
  for (int t = 0; t < view; ++t) {
    want_blank[t] = blank(want[t]);
    want_key[t] = row_key(want[t]);
    changed[t] = !want_blank[t] && want[t] != shown_[t];
    if (!changed[t]) continue;
    for (int j = 0; j < view && !any; ++j)
      any = j != t && shown_key[j] == want_key[t] && shown_[j] == want[t];
  }
  if (!any) return best;
  for (int k = 1 - view; k < view; ++k) {
    if (k == 0 || k == skip) continue;
    Shift sh{-1, -1, k, 0};
    for (int t = std::max(0, k); t < std::min(view, view + k); ++t) {
      if (changed[t] && want_key[t] == shown_key[t - k] && want[t] == shown_[t - k]) {
        if (sh.first < 0) sh.first = t;
        sh.last = t;
        ++sh.useful;
      }
    }
    if (sh.useful == 0) continue;
    if (k < 0) {
      // Moving up, the stretch may start higher where blank rows would come
      // up onto rows that are to be blank: those then need no erasing.
      while (sh.first > 0 && want_blank[sh.first - 1] && shown_blank[sh.first - 1 - k]) --sh.first;
    }
    if (sh.useful > best.useful) best = sh;
  }
  return best;
}

void Painter::shift(const Shift& sh, std::string& o) {
  // Lines deleted and inserted so that rows outside the stretch stay put.
  const int m = std::abs(sh.by);
  const int top = sh.by > 0 ? sh.first - m : sh.first;
  const int bot = sh.by > 0 ? sh.last : sh.last + m;
  auto at = [&](int r) {
    o += move(pen_, r, 0, &shown_[r]);
    pen_ = Pen{r, 0, Col::Known};
  };
  if (sh.by > 0) {
    if (bot < rows_ - 1) {
      at(bot - m + 1);
      o += lines(caps_.dl, caps_.dl1, m);
    }
    at(top);
    o += lines(caps_.il, caps_.il1, m);
    for (int t = bot; t >= top + m; --t) shown_[t] = shown_[t - m];
    for (int t = top; t < top + m; ++t) shown_[t].fill(Blank);
  } else {
    at(top);
    o += lines(caps_.dl, caps_.dl1, m);
    // Blank rows below the stretch come up blank: nothing to put back.
    bool below_blank = true;
    for (int t = bot + 1; t < Screen::Rows && below_blank; ++t) below_blank = blank(shown_[t]);
    if (bot < rows_ - 1 && !below_blank) {
      at(bot - m + 1);
      o += lines(caps_.il, caps_.il1, m);
    }
    for (int t = top; t <= bot - m; ++t) shown_[t] = shown_[t + m];
    for (int t = bot - m + 1; t <= bot; ++t) shown_[t].fill(Blank);
  }
}

void Painter::paint_view(const Rows& want, int view, int row, int col, std::string& out) {
  // Rows from which on everything wanted is blank: erasing to the end of the
  // screen may beat erasing them one by one.
  int tail = view;
  while (tail > 0 && blank(want[tail - 1])) --tail;
  for (int t = 0; t < tail; ++t) paint_row(t, want[t], out);
  if (tail < view) {
    const Pen before = pen_;
    const Rows saved = shown_;
    std::string rows;
    for (int t = tail; t < view; ++t) paint_row(t, want[t], rows);
    std::string erase;
    if (!caps_.ed.empty() && !rows.empty()) erase = move(before, tail, 0, &saved[tail]) + caps_.ed;
    if (!erase.empty() && erase.size() < rows.size()) {
      out += erase;
      pen_ = Pen{tail, 0, Col::Known};
    } else {
      out += rows;
    }
  }
  out += move(pen_, row, col, &shown_[row]);
  pen_ = Pen{row, col, Col::Known};
}

void Painter::paint(const Screen& s, std::string& out) {
  if (!fits()) return;
  if (!valid_) {
    out += caps_.clear;
    for (Row& r : shown_) r.fill(Blank);
    pen_ = Pen{0, 0, Col::Known};
    valid_ = true;
    notice_ = false;
  }
  const int view = std::min(rows_, static_cast<int>(Screen::Rows));
  top_ = view < Screen::Rows && s.row() == Screen::Rows - 1 ? 1 : 0;

  Rows want;
  for (int t = 0; t < view; ++t)
    for (int c = 0; c < Screen::Cols; ++c) want[t][c] = shown_as(s.ch(t + top_, c));
  const int row = s.row() - top_;

  // Drawn row by row, and, where rows the terminal shows have only moved up
  // or down, also with them moved there first; the shorter is sent.
  const Rows before = shown_;
  const Pen pen = pen_;
  std::string plain;
  paint_view(want, view, row, s.col(), plain);
  const bool can_shift =
      (!caps_.il.empty() || !caps_.il1.empty()) && (!caps_.dl.empty() || !caps_.dl1.empty());
  if (can_shift) {
    const Rows plain_rows = shown_;
    const Pen plain_pen = pen_;
    shown_ = before;
    pen_ = pen;
    // The two most promising distances are tried.
    std::string best = std::move(plain);
    Rows best_rows = plain_rows;
    Pen best_pen = plain_pen;
    int skip = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const Shift sh = find_shift(want, view, skip);
      if (sh.useful == 0) break;
      skip = sh.by;
      shown_ = before;
      pen_ = pen;
      std::string shifted;
      shift(sh, shifted);
      paint_view(want, view, row, s.col(), shifted);
      if (shifted.size() < best.size()) {
        best = std::move(shifted);
        best_rows = shown_;
        best_pen = pen_;
      }
    }
    shown_ = best_rows;
    pen_ = best_pen;
    out += best;
    return;
  }
  out += plain;
}

std::string Painter::notice_text(int rows, int cols) {
  char text[200];
  std::snprintf(
      text, sizeof text,
      "korvalen needs a window of at least %dx%d.\n"
      "This one is %dx%d; please make it larger.\n"
      "Press Esc to quit.",
      MinCols, MinRows, cols, rows);
  return text;
}

void Painter::paint_notice(std::string& out) {
  if (notice_ || rows_ <= 0 || cols_ <= 0) return;
  out += caps_.clear;
  const std::string text = notice_text(rows_, cols_);
  // Each sentence on lines of its own, wrapped at blanks, so that a narrow
  // window still shows the sizes whole.
  std::vector<std::string> lines;
  size_t last_sentence = 0;  // its first line
  size_t p = 0;
  while (p < text.size()) {
    size_t stop = text.find('\n', p);
    if (stop == std::string::npos) stop = text.size();
    size_t take = stop - p;
    if (take > static_cast<size_t>(cols_)) {
      take = static_cast<size_t>(cols_);
      while (take > 0 && text[p + take] != ' ') --take;
      if (take == 0) take = static_cast<size_t>(cols_);
    }
    if (p == 0 || text[p - 1] == '\n') last_sentence = lines.size();
    lines.push_back(text.substr(p, take));
    p += take;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\n')) ++p;
  }
  // Too few rows for it all: how to leave is kept, on the last rows.
  const size_t rows = static_cast<size_t>(rows_);
  if (lines.size() > rows) {
    const size_t tail = lines.size() - last_sentence;
    const auto at = [&lines](size_t n) { return lines.begin() + static_cast<std::ptrdiff_t>(n); };
    if (tail >= rows) {
      lines.erase(at(last_sentence + rows), lines.end());
      lines.erase(lines.begin(), at(last_sentence));
    } else {
      lines.erase(at(rows - tail), at(last_sentence));
    }
  }
  for (size_t row = 0; row < lines.size(); ++row) {
    if (row > 0) out += "\r\n";
    out += lines[row];
  }
  out += param(caps_.cup, 0, 0);
  valid_ = false;
  notice_ = true;
}

}  // namespace korvalen
