#include "console/term/painter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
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

// Rows compared eight cells at a time.
static_assert(std::endian::native == std::endian::little, "the first cell of a word is its low byte");
using Line = std::array<uint8_t, 80>;

uint64_t word(const Line& r, int at) {
  uint64_t w;
  std::memcpy(&w, r.data() + at, sizeof w);
  return w;
}

// The first column where a and b differ, or 80.
int first_difference(const Line& a, const Line& b) {
  for (int at = 0; at < 80; at += 8)
    if (const uint64_t x = word(a, at) ^ word(b, at); x != 0) return at + __builtin_ctzll(x) / 8;
  return 80;
}

// The last column from `from` on where a and b differ, or from - 1.
int last_difference(const Line& a, const Line& b, int from) {
  for (int at = 72; at >= 0; at -= 8) {
    if (const uint64_t x = word(a, at) ^ word(b, at); x != 0) {
      const int c = at + 7 - __builtin_clzll(x) / 8;
      return c >= from ? c : from - 1;
    }
    if (at <= from) break;
  }
  return from - 1;
}

// The first column in from..to where a and b differ, or to + 1.
int next_difference(const Line& a, const Line& b, int from, int to) {
  for (int at = from; at <= to; at += 8) {
    if (at > 72) {
      for (int c = at; c <= to; ++c)
        if (a[c] != b[c]) return c;
      return to + 1;
    }
    if (const uint64_t x = word(a, at) ^ word(b, at); x != 0)
      return std::min(at + __builtin_ctzll(x) / 8, to + 1);
  }
  return to + 1;
}

// The first column in from..to where a and b are the same, or to + 1.
int next_same(const Line& a, const Line& b, int from, int to) {
  for (int at = from; at <= to; at += 8) {
    if (at > 72) {
      for (int c = at; c <= to; ++c)
        if (a[c] == b[c]) return c;
      return to + 1;
    }
    // The lowest byte of the word that is zero (the same in both) has its top
    // bit set here; those above it may be set falsely.
    const uint64_t x = word(a, at) ^ word(b, at);
    if (const uint64_t z = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u; z != 0)
      return std::min(at + __builtin_ctzll(z) / 8, to + 1);
  }
  return to + 1;
}

// The top bit of each byte of x that is not 0.
uint64_t nonzero_bytes(uint64_t x) {
  constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Fu;
  return (((x & low) + low) | x) & ~low;
}

// The top bit of each byte of x that is 0.
uint64_t zero_bytes(uint64_t x) { return nonzero_bytes(x) ^ 0x8080808080808080u; }

// One bit for each top bit of the bytes of x, the first byte's lowest.
uint64_t gather_tops(uint64_t x) { return (((x >> 7) & 0x0101010101010101u) * 0x0102040810204080u) >> 56; }

// The lowest n bits, n within 0..64.
uint64_t low_bits(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Columns from..to (from within 0..80, to below 80) as bits; none where to
// is below from.
std::array<uint64_t, 2> columns(int from, int to) {
  const int end = std::max(to + 1, from);
  return {
      low_bits(std::min(end, 64)) & ~low_bits(std::min(from, 64)),
      low_bits(std::max(end - 64, 0)) & ~low_bits(std::max(from - 64, 0))};
}

// How many columns a and b differ in.
int count_differences(const Line& a, const Line& b) {
  int n = 0;
  for (int at = 0; at < 80; at += 8) {
    // The top bits of the bytes that differ, added up.
    const uint64_t top = nonzero_bytes(word(a, at) ^ word(b, at));
    n += static_cast<int>(((top >> 7) * 0x0101010101010101u) >> 56);
  }
  return n;
}

// Whether a and b hold the same cells.
bool same(const Line& a, const Line& b) {
  for (int at = 0; at < 80; at += 8)
    if (word(a, at) != word(b, at)) return false;
  return true;
}

// Most terminals' motions are bytes and decimal numbers only; those are
// filled in here as the terminfo library would, and much faster. Anything
// else (other operators, more than fits in `size` bytes) is left to the
// library: false.
bool expand_plain(const std::string& cap, int a, int b, char* out, size_t& n, size_t size) {
  int param[2] = {a, b};
  int stack[4];
  int depth = 0;
  n = 0;
  for (size_t i = 0; i < cap.size(); ++i) {
    char c = cap[i];
    if (c == '%') {
      if (++i == cap.size()) return false;
      c = cap[i];
      if (c == 'i') {
        ++param[0];
        ++param[1];
        continue;
      }
      if (c == 'p') {
        if (++i == cap.size() || (cap[i] != '1' && cap[i] != '2') || depth == 4) return false;
        stack[depth++] = param[cap[i] - '1'];
        continue;
      }
      if (c == 'd') {
        if (depth == 0) return false;
        int v = stack[--depth];
        if (v < 0) return false;
        char digits[12];
        int k = 0;
        do {
          digits[k++] = static_cast<char>('0' + v % 10);
          v /= 10;
        } while (v > 0);
        if (n + static_cast<size_t>(k) > size) return false;
        while (k > 0) out[n++] = digits[--k];
        continue;
      }
      if (c != '%') return false;
    }
    if (n == size) return false;
    out[n++] = c;
  }
  return depth == 0;
}

const Line& blank_cells() {
  static const Line blanks = [] {
    Line b;
    b.fill(' ');
    return b;
  }();
  return blanks;
}

// The one-parameter strings in the order of Painter::Cap.
constexpr std::string TerminalCaps::*OneParam[] = {&TerminalCaps::hpa, &TerminalCaps::vpa, &TerminalCaps::cuf,
                                                   &TerminalCaps::cub, &TerminalCaps::cud, &TerminalCaps::cuu,
                                                   &TerminalCaps::ech, &TerminalCaps::il,  &TerminalCaps::dl,
                                                   &TerminalCaps::ich, &TerminalCaps::dch};

}  // namespace

Painter::Painter(TerminalCaps caps, bool utf8) : caps_(std::move(caps)), utf8_(utf8) {
  for (auto& r : one_len_) r.fill(LenUnknown);
  for (auto& r : cup_len_) r.fill(LenUnknown);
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
  // Each parameter at its largest takes the most digits: what fits then
  // fits always.
  size_t n = 0;
  for (int c = 0; c < CapCount; ++c) {
    const std::string& cap = caps_.*OneParam[c];
    plain_[c] = !cap.empty() && expand_plain(cap, MemoArgs - 1, 0, plain_text_, n, sizeof plain_text_);
    if (plain_[c]) plain_len_[c] = measure_plain(cap);
  }
  plain_cup_ =
      !caps_.cup.empty() &&
      expand_plain(caps_.cup, Screen::Rows - 1, Screen::Cols - 1, plain_text_, n, sizeof plain_text_);
  if (plain_cup_) plain_cup_len_ = measure_plain(caps_.cup);
  // The least each can be: one digit for every number (none where a
  // terminal lacks the string, as then it is no way at all).
  auto least = [](const PlainLength& m) { return m.known ? m.bytes + m.numbers : 0; };
  const int hpa = caps_.hpa.empty() ? 255 : least(plain_len_[Hpa]);
  const int cuf = caps_.cuf.empty() ? 255 : least(plain_len_[Cuf]);
  short_step_ = static_cast<uint8_t>(std::max(std::min({least(plain_cup_len_), hpa, cuf}) - 1, 0));
  if (caps_.clear.empty()) {
    // Home and erase to the end, or at least home: paint() then writes every
    // cell it does not know to be blank.
    caps_.clear = std::string(cup(0, 0)) + caps_.ed;
  }
}

Painter::PlainLength Painter::measure_plain(const std::string& cap) {
  // The same reading as expand_plain's, of a string it takes: numbers are
  // pushed with what %i has added so far, and counted where shown.
  PlainLength out;
  std::array<uint8_t, 4> stack_param{}, stack_plus{};
  int depth = 0;
  uint8_t plus = 0;
  for (size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] != '%') {
      ++out.bytes;
      continue;
    }
    const char c = cap[++i];
    if (c == 'i') {
      if (++plus > 9) return {};  // no description adds more than 1; counts stay small
    } else if (c == 'p') {
      stack_param[static_cast<size_t>(depth)] = static_cast<uint8_t>(cap[++i] - '1');
      stack_plus[static_cast<size_t>(depth++)] = plus;
    } else if (c == 'd') {
      if (out.numbers == out.param.size()) return {};
      --depth;
      out.param[out.numbers] = stack_param[static_cast<size_t>(depth)];
      out.plus[out.numbers++] = stack_plus[static_cast<size_t>(depth)];
    } else {  // "%%"
      ++out.bytes;
    }
  }
  out.known = true;
  return out;
}

// tparm parses its format on every call; the same few motions are asked for
// over and over, so each is worked out once.
std::string_view Painter::memoised(
    Memo& m, size_t i, size_t size, const std::string& cap, int a, int b, bool two) const {
  if (!m.empty() && m[i].len < Short::Long) return {m[i].text, m[i].len};
  return work_out(m, i, size, cap, a, b, two);
}

std::string_view Painter::work_out(
    Memo& m, size_t i, size_t size, const std::string& cap, int a, int b, bool two) const {
  if (m.empty()) m.resize(size);
  Short& e = m[i];
  if (e.len == Short::Unknown) {
    const char* t = two ? tiparm(cap.c_str(), a, b) : tiparm(cap.c_str(), a);
    const size_t n = t != nullptr ? std::strlen(t) : 0;
    if (n <= sizeof e.text) {
      std::memcpy(e.text, t, n);
      e.len = static_cast<uint8_t>(n);
    } else {  // each entry is made once, so these stay few
      const auto at = static_cast<uint32_t>(long_.size());
      long_.emplace_back(t, n);
      std::memcpy(e.text, &at, sizeof at);
      e.len = Short::Long;
    }
  }
  if (e.len == Short::Long) {
    uint32_t at = 0;
    std::memcpy(&at, e.text, sizeof at);
    return long_[at];
  }
  return {e.text, e.len};
}

std::string_view Painter::param(Cap c, int a) const {
  const std::string& cap = caps_.*OneParam[c];
  // Every count and place asked for is within a row: outside, none is known.
  if (cap.empty() || a < 0 || static_cast<unsigned>(a) >= MemoArgs) return {};
  size_t n = 0;
  if (plain_[c] && expand_plain(cap, a, 0, plain_text_, n, sizeof plain_text_)) return {plain_text_, n};
  return memoised(memo1_[c], static_cast<size_t>(a), MemoArgs, cap, a, 0, false);
}

std::string_view Painter::cup(int row, int col) const {
  if (row >= 0 && row < Screen::Rows && col >= 0 && col < Screen::Cols) {
    size_t n = 0;
    if (plain_cup_ && expand_plain(caps_.cup, row, col, plain_text_, n, sizeof plain_text_))
      return {plain_text_, n};
    return memoised(cup_memo_[row], static_cast<size_t>(col), Screen::Cols, caps_.cup, row, col, true);
  }
  const char* t = tiparm(caps_.cup.c_str(), row, col);
  cup_elsewhere_ = t != nullptr ? t : "";
  return cup_elsewhere_;
}

std::string_view Painter::rep(uint8_t b, int n) const {
  // A screen repeats few characters, each a few different times.
  if (caps_.rep.empty()) return {};
  for (const RepMemo& m : rep_memo_)
    if (m.ch == b && m.n == n) return m.text;
  const char* t = tiparm(caps_.rep.c_str(), b, n);
  RepMemo& m = rep_memo_[rep_next_++ % rep_memo_.size()];
  m.ch = b;
  m.n = n;
  m.text = t != nullptr ? t : "";
  return m.text;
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

// Where the bytes of an update go: the update itself, or only counted while
// the ways of making it are weighed.
struct Painter::Bytes {
  using Moves = Motion;
  const Painter& painter;
  std::string& out;
  void add(std::string_view s) { out.append(s); }
  void add(const Motion& m) { painter.emit(m, out); }
  size_t size() const { return out.size(); }
  bool enough() const { return false; }
};

struct Painter::Tally {
  using Moves = Length;
  size_t n = 0;
  size_t limit = SIZE_MAX;  // a way this long has lost already
  void add(std::string_view s) { n += s.size(); }
  void add(const Motion& m) { n += m.size; }
  void add(const Length& m) { n += m.size; }
  size_t size() const { return n; }
  bool enough() const { return n >= limit; }
};

template <class M>
M Painter::single(Motion::Piece piece, size_t size, const Row* row) {
  M m;
  if (size == 0) return m;
  m.size = static_cast<uint16_t>(size);
  if constexpr (std::is_same_v<M, Motion>) {
    m.pieces[0] = piece;
    m.count = 1;
    m.row = row;
  }
  return m;
}

template <class M>
M Painter::text(std::string_view s, int times) {
  if (times <= 0) return {};
  return single<M>(
      {s.data(), static_cast<uint16_t>(s.size()), static_cast<uint16_t>(times), Motion::Text, 0},
      s.size() * static_cast<size_t>(times));
}

template <class M>
M Painter::one(Cap cap, int a) const {
  return single<M>(
      {nullptr, static_cast<uint16_t>(a), 1, Motion::One, static_cast<uint8_t>(cap)}, one_len(cap, a));
}

template <class M>
M Painter::at(int row, int col) const {
  return single<M>(
      {nullptr, static_cast<uint16_t>(col), 1, Motion::Cup, static_cast<uint8_t>(row)}, cup_len(row, col));
}

template <class M>
M Painter::cells(int from, int to, size_t size, const Row* row) {
  return single<M>(
      {nullptr, static_cast<uint16_t>(from), static_cast<uint16_t>(to - from), Motion::Cells, 0}, size, row);
}

// A length not known yet, or too long for its table: the string itself.
size_t Painter::work_out_len(Cap cap, int a) const {
  if (a < 0 || static_cast<unsigned>(a) >= MemoArgs) return 0;
  uint8_t& kept = one_len_[cap][static_cast<size_t>(a)];
  if (plain_len_[cap].known) return keep_len(kept, plain_len_[cap].of(static_cast<unsigned>(a), 0));
  return keep_len(kept, param(cap, a).size());
}

size_t Painter::work_out_cup_len(int row, int col) const {
  if (row < 0 || row >= Screen::Rows || col < 0 || col >= Screen::Cols) return cup(row, col).size();
  uint8_t& kept = cup_len_[static_cast<size_t>(row)][static_cast<size_t>(col)];
  if (plain_cup_len_.known)
    return keep_len(kept, plain_cup_len_.of(static_cast<unsigned>(row), static_cast<unsigned>(col)));
  return keep_len(kept, cup(row, col).size());
}

size_t Painter::keep_len(uint8_t& kept, size_t n) {
  kept = static_cast<uint8_t>(std::min<size_t>(n, LenLong));
  return n;
}

void Painter::join(Motion& m, const Motion& then) {
  for (uint8_t i = 0; i < then.count; ++i) m.pieces[m.count++] = then.pieces[i];
  m.size = static_cast<uint16_t>(m.size + then.size);
  if (then.row != nullptr) m.row = then.row;
}

void Painter::emit(const Motion& m, std::string& out) const {
  for (uint8_t i = 0; i < m.count; ++i) {
    const Motion::Piece& p = m.pieces[i];
    switch (p.kind) {
      case Motion::Text:
        for (int k = 0; k < p.times; ++k) out.append(p.text, p.at);
        break;
      case Motion::One:
        out += param(static_cast<Cap>(p.which), p.at);
        break;
      case Motion::Cup:
        out += cup(p.which, p.at);
        break;
      case Motion::Cells:
        for (int c = p.at; c < p.at + p.times; ++c) out += glyph((*m.row)[c]);
        break;
    }
  }
}

// Cursor motion. Each gives the shortest way it knows, or nothing where it
// knows none (or none is needed); only the way chosen is ever written.

template <class M>
M Painter::vertical(int from, int to) const {
  if (from == to) return {};
  const int n = std::abs(to - from);
  const std::string& unit = to > from ? caps_.cud1 : caps_.cuu1;
  M best = one<M>(to > from ? Cud : Cuu, n);
  const M at = one<M>(Vpa, to);
  if (best.empty() || (!at.empty() && at.size < best.size)) best = at;
  if (!unit.empty() && (best.empty() || unit.size() * static_cast<size_t>(n) < best.size))
    best = text<M>(unit, n);
  return best;
}

template <class M>
M Painter::forward(int a, int b, const Row* now) const {
  // Over cells whose content is known, writing them again moves as well.
  if (a == b) return {};
  M out = one<M>(Cuf, b - a);
  if (now != nullptr) {
    // The cells themselves only where they are shorter: counted first.
    size_t len = 0;
    for (int c = a; c < b && (out.empty() || len < out.size); ++c) len += glyph_len_[(*now)[c]];
    if (out.empty() || len < out.size) out = cells<M>(a, b, len, now);
  }
  if (!caps_.cuf1.empty() && (out.empty() || caps_.cuf1.size() * static_cast<size_t>(b - a) < out.size))
    out = text<M>(caps_.cuf1, b - a);
  return out;
}

template <class M>
M Painter::horizontal(int from, int to, const Row* now) const {
  if (from == to) return {};
  M best = one<M>(Hpa, to);
  auto offer = [&best](const M& cand) {
    if (!cand.empty() && (best.empty() || cand.size < best.size)) best = cand;
  };
  if (to > from) {
    offer(forward<M>(from, to, now));
  } else {
    offer(one<M>(Cub, from - to));
    if (!caps_.cub1.empty()) offer(text<M>(caps_.cub1, from - to));
  }
  // From the row's start: a carriage return and at least one byte more.
  if (to == 0) {
    offer(text<M>("\r"));
  } else if (best.empty() || best.size > 2) {
    const M f = forward<M>(0, to, now);
    if (f.empty()) return best;
    M cr = text<M>("\r");
    join(cr, f);
    offer(cr);
  }
  return best;
}

size_t Painter::step_over(const Pen& p, int row, int col, const Row& now) const {
  // A step or two along the row, over cells known: most often they are
  // written again, and then no other way need be worked out.
  if (p.state != Col::Known || p.row != row || col <= p.col || col - p.col > 2) return 0;
  const int n = col - p.col;
  const size_t len = glyph_len_[now[p.col]] + (n == 2 ? glyph_len_[now[p.col + 1]] : 0);
  if (len > 2 || (!caps_.cuf1.empty() && caps_.cuf1.size() * static_cast<size_t>(n) < len)) return 0;
  // Shorter than the addressing whatever its numbers, or than these ones.
  auto longer = [len](size_t other) { return other == 0 || len < other; };
  if (len <= short_step_ || (len < cup_len(row, col) && longer(one_len(Hpa, col)) && longer(one_len(Cuf, n))))
    return len;
  return 0;
}

template <class M>
M Painter::move(const Pen& p, int row, int col, const Row* now) const {
  if (const size_t len = now != nullptr ? step_over(p, row, col, *now) : 0; len != 0)
    return cells<M>(p.col, col, len, now);
  M best = at<M>(row, col);
  if (p.state == Col::Unknown) return best;
  const int from = p.state == Col::Known ? p.col : 0;
  if (p.state == Col::Known && p.row == row && p.col == col) return {};
  const M v = vertical<M>(p.row, row);
  if (p.row != row && v.empty()) return best;
  const M h = horizontal<M>(from, col, now);
  if (from != col && h.empty()) return best;
  M cand = p.state == Col::Pending ? text<M>("\r") : M{};
  join(cand, v);
  join(cand, h);
  if (cand.size < best.size) best = cand;
  return best;
}

template <class O>
void Painter::put(Pen& p, O& o, uint8_t b, int count) const {
  o.add(count > 1 ? rep(b, count) : glyph(b));
  p.col += count;
  if (p.col >= cols_) put_past_end(p);
}

void Painter::put_past_end(Pen& p) const {
  if (!caps_.am)
    p.col = cols_ - 1;
  else if (caps_.xenl)
    p.state = Col::Pending;
  else  // many terminals said to wrap at once hold the wrap: place the cursor afresh
    p.state = Col::Unknown;
}

bool Painter::Runs::long_in(int from, int to) const {
  const std::array<uint64_t, 2> in = columns(from, to);
  return ((long_at[0] & in[0]) | (long_at[1] & in[1])) != 0;
}

void Painter::Runs::work_out_same(const Row& want) {
  if (have_same) return;
  uint8_t run = 1;
  same[Screen::Cols - 1] = 1;
  for (int c = Screen::Cols - 2; c >= 0; --c) same[c] = run = want[c] == want[c + 1] ? run + 1 : 1;
  have_same = true;
}

void Painter::work_out_runs(const Row& want, Runs& runs) const {
  // Bit c of `same`: cell c wants the byte cell c + 1 wants. Each word of the
  // row is compared with itself one cell on; a long run begins where four
  // such bits in a row are set.
  constexpr uint64_t low = 0x7F7F7F7F7F7F7F7Fu;
  std::array<uint64_t, 2> same{};
  bool ascii = true;
  for (int at = 0; at < Screen::Cols; at += 8) {
    const uint64_t w = word(want, at);
    // Past the last cell comes one that matches nothing.
    const uint8_t next = at + 8 < Screen::Cols ? want[at + 8] : static_cast<uint8_t>(~want[at + 7]);
    const uint64_t x = w ^ (w >> 8 | uint64_t{next} << 56);
    same[static_cast<size_t>(at / 64)] |= gather_tops(zero_bytes(x)) << (at % 64);
    // Printable ASCII: no top bit, and 0x20 or more but not 0x7F.
    const uint64_t ctl = ~(((w & low) + 0x6060606060606060u) | w) & 0x8080808080808080u;  // below 0x20
    const uint64_t del = zero_bytes(w ^ 0x7F7F7F7F7F7F7F7Fu);
    ascii = ascii && (w & 0x8080808080808080u) == 0 && ctl == 0 && del == 0;
  }
  auto shifted = [&same](int k, size_t word_at) {  // word `word_at` of `same` moved k bits down
    const uint64_t lo = same[word_at] >> k;
    return word_at == 0 ? lo | same[1] << (64 - k) : lo;
  };
  for (size_t i = 0; i < 2; ++i) runs.long_at[i] = same[i] & shifted(1, i) & shifted(2, i) & shifted(3, i);
  runs.ascii = ascii;
  if (!ascii) {
    runs.bytes[0] = 0;
    for (int c = 0; c < Screen::Cols; ++c)
      runs.bytes[c + 1] = static_cast<uint16_t>(runs.bytes[c] + glyph_len_[want[c]]);
  }
  runs.have_same = false;
}

template <class O>
int Painter::write_cells(
    Pen& p, O& o, int t, const Row& want, Runs& runs, Row& now, int from, int to, int stop) const {
  // Where the last column wraps at once, the window's bottom-right cell would
  // scroll the whole screen; it is left as it is.
  if (caps_.am && !caps_.xenl && t == rows_ - 1) to = std::min(to, cols_ - 2);
  int i = from;
  while (i <= to) {
    i = next_difference(now, want, i, to);
    if (i > to) break;
    const int j = next_same(now, want, i + 1, to) - 1;
    if (j >= stop || o.enough()) return i;
    if (const size_t len = step_over(p, t, i, now); len == 0) {
      o.add(move<typename O::Moves>(p, t, i, &now));
    } else if constexpr (std::is_same_v<O, Tally>) {
      o.n += len;
    } else {
      for (int c = p.col; c < i; ++c) o.add(glyph(now[c]));
    }
    p = Pen{t, i, Col::Known};
    if (!runs.long_in(i, j - 4)) {
      // No run long enough to erase or repeat: every cell as it is.
      if constexpr (std::is_same_v<O, Tally>) {
        o.n += runs.ascii ? static_cast<size_t>(j + 1 - i) : runs.bytes[j + 1] - runs.bytes[i];
      } else if (runs.ascii) {
        o.add(
            std::string_view(reinterpret_cast<const char*>(want.data() + i), static_cast<size_t>(j + 1 - i)));
      } else {
        for (int c = i; c <= j; ++c) o.add(glyph(want[c]));
      }
      p.col = j + 1;
      if (p.col >= cols_) put_past_end(p);
      std::copy(want.begin() + i, want.begin() + j + 1, now.begin() + i);
      i = j + 1;
      continue;
    }
    runs.work_out_same(want);
    int k = i;
    while (k <= j) {
      const uint8_t b = want[k];
      const int n = std::min(static_cast<int>(runs.same[k]), j - k + 1);  // the same byte n times
      if (n > 4 && b == Blank && !caps_.ech.empty()) {
        using M = typename O::Moves;
        const M erase = one<M>(Ech, n);
        const M on = k + n <= j ? horizontal<M>(k, k + n, nullptr) : M{};
        if (!erase.empty() && erase.size + on.size < static_cast<size_t>(n)) {
          o.add(erase);
          o.add(on);
          if (k + n <= j) p.col = k + n;
          k += n;
          continue;
        }
      }
      if (n > 4 && b > Blank && b < 0x7F && !caps_.rep.empty()) {
        const std::string_view r = rep(b, n);
        if (!r.empty() && r.size() < static_cast<size_t>(n)) {
          put(p, o, b, n);
          k += n;
          continue;
        }
      }
      // Otherwise cells are written as they are: a run of four or fewer at
      // once (nothing shorter is erased or repeated), of more the first
      // cell, and the rest looked at again.
      const int plain = n > 4 ? 1 : n;
      if constexpr (std::is_same_v<O, Tally>) {
        o.n += static_cast<size_t>(plain) * glyph_len_[b];
        p.col += plain;
        if (p.col >= cols_) put_past_end(p);
      } else {
        for (int m = 0; m < plain; ++m) put(p, o, b);
      }
      k += plain;
    }
    std::copy(want.begin() + i, want.begin() + j + 1, now.begin() + i);
    i = j + 1;
  }
  return i;
}

Painter::Offsets Painter::slide_offsets(const Row& want, const Row& shown, int f, int l) {
  // A slide pays only where runs of the text wanted are on the row already,
  // elsewhere: the four-cell runs that are to change are looked up in what
  // it shows, and each one found votes for how far it is from its place.
  Offsets out;
  constexpr int W = Screen::Cols;
  auto four = [](const Row& r, int c) {
    uint32_t x;
    std::memcpy(&x, r.data() + c, sizeof x);
    return x;
  };
  auto key = [](uint32_t x) { return (x * 0x9E3779B1u) >> 24; };
  std::array<uint8_t, 256> first{};  // 1 + the first column of a run with that key, or 0
  std::array<uint8_t, W> then{};     // 1 + the next column with the same key, or 0
  // Only the runs that begin with a cell to change, and not blank, are
  // looked for; only those that begin with a cell not blank can be found.
  std::array<uint64_t, 2> text_shown{}, to_seek{};  // a bit for each column, 64 to a word
  constexpr uint64_t blanks = 0x2020202020202020u;
  for (int at = 0; at < W; at += 8) {
    const uint64_t w = word(want, at), s = word(shown, at);
    const auto bit = static_cast<unsigned>(at % 64);
    text_shown[static_cast<size_t>(at / 64)] |= gather_tops(nonzero_bytes(s ^ blanks)) << bit;
    to_seek[static_cast<size_t>(at / 64)] |= gather_tops(nonzero_bytes(w ^ s) & nonzero_bytes(w ^ blanks))
                                             << bit;
  }
  const std::array<uint64_t, 2> runs = columns(0, W - 4), sought = columns(f, std::min(l, W - 4));
  for (size_t w = 0; w < 2; ++w) {
    for (uint64_t m = text_shown[w] & runs[w]; m != 0; m &= m - 1) {
      const int c = static_cast<int>(64 * w) + __builtin_ctzll(m);
      const unsigned k = key(four(shown, c));
      then[c] = first[k];
      first[k] = static_cast<uint8_t>(c + 1);
    }
  }
  std::array<uint8_t, 2 * W> votes{};  // by + W
  std::array<int8_t, 2 * W> voted;     // the distances with votes, in no order
  int distances = 0;
  int found = 0, looked = 0;
  for (size_t w = 0; w < 2; ++w) {
    for (uint64_t m = to_seek[w] & sought[w]; m != 0; m &= m - 1) {
      const int c = static_cast<int>(64 * w) + __builtin_ctzll(m);
      ++looked;
      const uint32_t run = four(want, c);
      bool seen = false;
      for (int at = first[key(run)]; at != 0; at = then[at - 1]) {
        if (four(shown, at - 1) != run) continue;
        seen = true;
        if (votes[at - 1 - c + W]++ == 0) voted[distances++] = static_cast<int8_t>(at - 1 - c);
      }
      found += seen;
    }
  }
  // Most of them, where text moved; a few by chance, where it is new.
  if (found < 4 || 4 * found < looked) return out;
  // The distances most runs agree on (a run of five cells or more gives two
  // votes), nearest first among equals.
  auto nearer = [](int a, int b) {
    return std::abs(a) < std::abs(b) || (std::abs(a) == std::abs(b) && a < b);
  };
  for (int n = 0; n < static_cast<int>(out.by.size()); ++n) {
    int pick = 0, most = 1;
    for (int v = 0; v < distances; ++v) {
      const int by = voted[v];
      if (votes[by + W] > most || (votes[by + W] == most && pick != 0 && nearer(by, pick)))
        most = votes[by + W], pick = by;
    }
    if (pick == 0) break;
    out.by[out.count++] = pick;
    votes[pick + W] = 0;
  }
  return out;
}

Painter::Slide Painter::find_slide(const Row& want, const Row& shown, int f, int l, const Offsets& at) const {
  // For each distance the runs point to, the column to delete or insert at
  // that leaves most cells as wanted: those in front of it as they are, those
  // behind it moved.
  const bool can_delete = !caps_.dch.empty() || !caps_.dch1.empty();
  const bool can_insert = !caps_.ich.empty() || !caps_.ich1.empty();
  Slide best;
  std::array<int, Screen::Cols + 1> same{};    // same[c]: cells before c as wanted already
  std::array<int, Screen::Cols + 1> blanks{};  // blanks[c]: cells before c wanted blank
  for (int c = 0; c < Screen::Cols; ++c) {
    same[c + 1] = same[c] + (want[c] == shown[c]);
    blanks[c + 1] = blanks[c] + (want[c] == Blank);
  }
  const int base = same[Screen::Cols];
  // Not worth it unless it saves more cells than the control string costs.
  int best_score = base + 4;
  std::array<int, 4> by = at.by;  // nearest first
  for (int i = 1; i < at.count; ++i)
    for (int j = i; j > 0 && std::abs(by[j]) < std::abs(by[j - 1]); --j) std::swap(by[j], by[j - 1]);
  for (int k = 0; k < at.count; ++k) {
    const int d = std::abs(by[k]);
    // Cells before f are as wanted: nothing there is slid.
    if (d >= Screen::Cols - base || d > l - f) continue;
    if (by[k] > 0 && can_delete) {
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
    if (by[k] < 0 && can_insert) {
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

Painter::Slides Painter::find_slides(
    const Row& want, const Row& shown, int f, int l, const Offsets& at) const {
  // Each cell wanted is taken from one the runs point to (blank past either
  // end), or from its own place; that changes from one stretch of cells to
  // the next at the price of a slide. The cheapest stretches, by cells left
  // to write, win.
  Slides out;
  const bool can_delete = !caps_.dch.empty() || !caps_.dch1.empty();
  const bool can_insert = !caps_.ich.empty() || !caps_.ich1.empty();
  if (!can_delete || !can_insert) return out;
  constexpr int Far = 20;    // the farthest slide looked at
  constexpr int Change = 8;  // about a slide's bytes and the motion to it
  std::array<int, 5> by{};   // cell c is shown[c + by[k]]; by[0] = 0, in place
  int n = 1;
  for (int k = 0; k < at.count; ++k)
    if (std::abs(at.by[k]) <= std::min(Far, l - f)) by[n++] = at.by[k];
  if (n < 3) return out;  // one distance is a single slide
  std::array<int, 5> cost;
  std::fill(cost.begin(), cost.end(), Change);
  cost[0] = 0;
  // from[c][k]: where cells before c were taken from, where that changed at c.
  // Cells before f are as wanted where they are.
  std::array<std::array<int8_t, 5>, Screen::Cols> from;
  for (int c = f; c < Screen::Cols; ++c) {
    int least = 0;
    for (int k = 1; k < n; ++k)
      if (cost[k] < cost[least]) least = k;
    // A stretch may start here from the cheapest one; those after it in
    // `by` are weighed against its cost with this column counted already,
    // which keeps a stretch going where starting one gains nothing yet.
    for (int k = 0; k < n; ++k) {
      const int src = c + by[k];
      const uint8_t there = src >= 0 && src < Screen::Cols ? shown[src] : Blank;
      const int reach = cost[least] + Change;
      if (reach < cost[k]) {
        cost[k] = reach;
        from[c][k] = static_cast<int8_t>(least);
      } else {
        from[c][k] = static_cast<int8_t>(k);
      }
      cost[k] += want[c] != there;
    }
  }
  int k = 0;
  for (int j = 1; j < n; ++j)
    if (cost[j] < cost[k]) k = j;
  for (int c = Screen::Cols - 1; c >= f; --c) {
    const int before = c == f ? 0 : from[c][k];
    // Each change of where cells come from costs a slide, so there are few
    // (never more than Slides::Most; else none is tried).
    if (c == f && k != 0 && !out.push_back(Slide{f, -by[k]})) return {};
    if (c > f && before != k) {
      if (!out.push_back(Slide{c, by[before] - by[k]})) return {};
      k = before;
    }
  }
  std::reverse(out.at.begin(), out.at.begin() + out.count);
  return out;
}

Painter::Motion Painter::slide(const Slide& sl, Row& now) const {
  // Nothing slides in from beyond the row's end.
  const int n = std::min(std::abs(sl.by), Screen::Cols - sl.col);
  // Cells pushed past the 80th column of a wider window would stay there.
  if (sl.by > 0 && cols_ > Screen::Cols &&
      !std::all_of(now.end() - n, now.end(), [](uint8_t b) { return b == Blank; }))
    return {};
  const Motion o = sl.by < 0 ? lines(Dch, caps_.dch1, n) : lines(Ich, caps_.ich1, n);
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

template <class O>
bool Painter::slide_row(int t, const Slides& slides, Pen& p, Row& now, O& o, size_t limit) const {
  for (const Slide& sl : slides) {
    o.add(move<typename O::Moves>(p, t, sl.col, &now));
    p = Pen{t, sl.col, Col::Known};
    const Motion s = slide(sl, now);
    if (s.empty() || o.size() + s.size >= limit) return false;
    o.add(s);
  }
  return true;
}

template <class O>
int Painter::clear_left(int t, int lead, Pen& p, Row& now, O& o) const {
  int q = lead - 1;
  while (now[q] == Blank) --q;
  o.add(move<typename O::Moves>(p, t, q, &now));
  p = Pen{t, q, Col::Known};
  o.add(caps_.el1);
  std::fill(now.begin(), now.begin() + q + 1, Blank);
  return lead;
}

template <class O>
void Painter::clear_right(int t, int end, Pen& p, Row& now, O& o) const {
  int k = end;
  while (k < Screen::Cols && now[k] == Blank) ++k;
  if (k < Screen::Cols) {
    o.add(move<typename O::Moves>(p, t, k, &now));
    p = Pen{t, k, Col::Known};
    o.add(caps_.el);
  }
}

void Painter::paint_row(int t, const Row& want, std::string& out) {
  Row& shown = shown_[t];
  if (same(shown, want)) return;
  const int lead = first_difference(want, blank_cells());
  const int end = last_difference(want, blank_cells(), 0) + 1;  // one past the last non-blank cell wanted
  Runs runs;
  work_out_runs(want, runs);
  auto differ = [&want](const Row& r, int& f, int& l) {
    f = first_difference(r, want);
    l = last_difference(r, want, f);
  };

  // Each way of changing the row is counted; the shortest is then written.
  struct Way {
    const Slides* slides = nullptr;  // slid there first
    bool clear_left = false;
    bool clear_right = false;
  };
  Way best;
  size_t best_size = 0;
  bool have = false;
  auto attempt = [&](const Pen& start, const Row& start_row, size_t start_size, const Slides* slides) {
    int f, l;
    differ(start_row, f, l);
    const bool can_clear_right = !caps_.el.empty() && l >= end;
    for (bool left : {false, true}) {
      if (left && (caps_.el1.empty() || f >= lead)) continue;
      Pen p = start;
      Row now = start_row;
      Tally o{start_size, have ? best_size : SIZE_MAX};
      const int from = left ? clear_left(t, lead, p, now, o) : f;
      // Up to the first stretch that reaches where the row is to end blank,
      // both ways of ending it write the same.
      const int rest =
          f < Screen::Cols && can_clear_right ? write_cells(p, o, t, want, runs, now, from, l, end) : from;
      for (bool right : {false, true}) {
        if (right && !can_clear_right) continue;
        Pen q = p;
        Row row = now;
        Tally n{o.n, have ? best_size : SIZE_MAX};
        if (f < Screen::Cols) write_cells(q, n, t, want, runs, row, rest, right ? end - 1 : l);
        if (right) clear_right(t, end, q, row, n);
        if (!have || n.size() < best_size) {
          best = Way{slides, left, right};
          best_size = n.size();
          have = true;
        }
        if (f == Screen::Cols) return;
      }
    }
  };
  attempt(pen_, shown, 0, nullptr);
  // Text that only moved along the row may be slid there instead: by one
  // slide, or, where parts of it moved by different distances, by several.
  Slides one, several;
  auto try_slides = [&](const Slides& slides) {
    Pen p = pen_;
    Row now = shown;
    Tally o;
    if (slide_row(t, slides, p, now, o, best_size)) attempt(p, now, o.size(), &slides);
  };
  // Only worth looking for where enough cells change.
  int f, l;
  differ(shown, f, l);
  const int changed = count_differences(shown, want);
  // Text comes from the row's own text only: a row blank on the terminal or
  // wanted blank has none to slide.
  const bool text_both = !blank(shown) && !blank(want);
  if (const Offsets at = changed >= MinSlid && text_both ? slide_offsets(want, shown, f, l) : Offsets{};
      at.count > 0) {
    if (const Slide sl = find_slide(want, shown, f, l, at); sl.by != 0) {
      one.push_back(sl);
      try_slides(one);
    }
    several = find_slides(want, shown, f, l, at);
    if (several.size() > 1) try_slides(several);
  }

  Pen p = pen_;
  Row now = shown;
  Bytes o{*this, out};
  if (best.slides != nullptr) slide_row(t, *best.slides, p, now, o, SIZE_MAX);
  differ(now, f, l);
  const int from = best.clear_left ? clear_left(t, lead, p, now, o) : f;
  if (f < Screen::Cols) write_cells(p, o, t, want, runs, now, from, best.clear_right ? end - 1 : l);
  if (best.clear_right) clear_right(t, end, p, now, o);
  pen_ = p;
  const uint8_t corner = now[Screen::Cols - 1];
  shown = want;
  // The corner cell was not written (see write_cells); the picture keeps
  // what is there.
  if (caps_.am && !caps_.xenl && t == rows_ - 1 && cols_ == Screen::Cols) shown[Screen::Cols - 1] = corner;
}

bool Painter::blank(const Row& r) { return same(r, blank_cells()); }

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

Painter::Motion Painter::lines(Cap n_lines, const std::string& unit, int n) const {
  Motion s = one(n_lines, n);
  if (!unit.empty() && (s.empty() || unit.size() * static_cast<size_t>(n) < s.size)) s = text(unit, n);
  return s;
}

Painter::Shift Painter::find_shift(const Rows& want, int view, int skip) const {
  // For each distance, the rows that the terminal already shows that far
  // away and that would otherwise be written again; the distance with the
  // most of them wins (skip: the distance tried already).
  Shift best;
  // Only rows to be written that the terminal shows elsewhere can gain.
  std::array<bool, Screen::Rows> changed{};
  bool any = false;
  for (int t = 0; t < view; ++t) {
    changed[t] = !blank(want[t]) && !same(want[t], shown_[t]);
    any = any || changed[t];
  }
  if (!any) return best;
  std::array<uint64_t, Screen::Rows> want_key{}, shown_key{};
  for (int t = 0; t < view; ++t) shown_key[t] = row_key(shown_[t]);
  any = false;
  for (int t = 0; t < view; ++t) {
    if (!changed[t]) continue;
    want_key[t] = row_key(want[t]);
    for (int j = 0; j < view && !any; ++j)
      any = j != t && shown_key[j] == want_key[t] && same(shown_[j], want[t]);
  }
  if (!any) return best;
  for (int k = 1 - view; k < view; ++k) {
    if (k == 0 || k == skip) continue;
    Shift sh{-1, -1, k, 0};
    for (int t = std::max(0, k); t < std::min(view, view + k); ++t) {
      if (changed[t] && want_key[t] == shown_key[t - k] && same(want[t], shown_[t - k])) {
        if (sh.first < 0) sh.first = t;
        sh.last = t;
        ++sh.useful;
      }
    }
    if (sh.useful == 0) continue;
    if (k < 0) {
      // Moving up, the stretch may start higher where blank rows would come
      // up onto rows that are to be blank: those then need no erasing.
      while (sh.first > 0 && blank(want[sh.first - 1]) && blank(shown_[sh.first - 1 - k])) --sh.first;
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
    emit(move(pen_, r, 0, &shown_[r]), o);
    pen_ = Pen{r, 0, Col::Known};
  };
  if (sh.by > 0) {
    if (bot < rows_ - 1) {
      at(bot - m + 1);
      emit(lines(Dl, caps_.dl1, m), o);
    }
    at(top);
    emit(lines(Il, caps_.il1, m), o);
    for (int t = bot; t >= top + m; --t) shown_[t] = shown_[t - m];
    for (int t = top; t < top + m; ++t) shown_[t].fill(Blank);
  } else {
    at(top);
    emit(lines(Dl, caps_.dl1, m), o);
    // Blank rows below the stretch come up blank: nothing to put back.
    bool below_blank = true;
    for (int t = bot + 1; t < Screen::Rows && below_blank; ++t) below_blank = blank(shown_[t]);
    if (bot < rows_ - 1 && !below_blank) {
      at(bot - m + 1);
      emit(lines(Il, caps_.il1, m), o);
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
    const Row saved = shown_[tail];
    std::string& rows = tail_;
    rows.clear();
    for (int t = tail; t < view; ++t) paint_row(t, want[t], rows);
    const Motion to = move(before, tail, 0, &saved);
    if (!caps_.ed.empty() && !rows.empty() && to.size + caps_.ed.size() < rows.size()) {
      emit(to, out);
      out += caps_.ed;
      pen_ = Pen{tail, 0, Col::Known};
    } else {
      out += rows;
    }
  }
  emit(move(pen_, row, col, &shown_[row]), out);
  pen_ = Pen{row, col, Col::Known};
}

void Painter::paint(const Screen& s, std::string& out, uint32_t changed) {
  if (!fits()) return;
  if (!valid_) {
    out += caps_.clear;
    for (Row& r : shown_) r.fill(Blank);
    pen_ = Pen{0, 0, Col::Known};
    valid_ = true;
    notice_ = false;
    changed = AllRows;
  }
  const int view = std::min(rows_, static_cast<int>(Screen::Rows));
  const int top = view < Screen::Rows && s.row() == Screen::Rows - 1 ? 1 : 0;
  if (top != top_ || view != view_) changed = AllRows;
  top_ = top;
  view_ = view;
  const int row = s.row() - top_;
  if ((changed >> top_ & ((1u << view) - 1)) == 0) {
    // Nothing in the view changed: at most the cursor moves.
    emit(move(pen_, row, s.col(), &shown_[row]), out);
    pen_ = Pen{row, s.col(), Col::Known};
    return;
  }

  Rows& want = want_;
  for (int t = 0; t < view; ++t) {
    if ((changed >> (t + top_) & 1u) == 0) continue;
    Row& w = want[t];
    const Screen::Chars& from = s.chars(t + top_);
    if (utf8_) {
      // Every byte shows as itself but NUL, which shows blank.
      for (int at = 0; at < Screen::Cols; at += 8) {
        const uint64_t x = word(from, at);
        const uint64_t b = x | zero_bytes(x) >> 2;  // 0x80 >> 2 is a blank
        std::memcpy(w.data() + at, &b, sizeof b);
      }
    } else {
      for (int c = 0; c < Screen::Cols; ++c) w[c] = shown_as(from[c]);
    }
  }

  // Drawn row by row, and, where rows the terminal shows have only moved up
  // or down, also with them moved there first; the shorter is sent.
  const bool can_shift =
      (!caps_.il.empty() || !caps_.il1.empty()) && (!caps_.dl.empty() || !caps_.dl1.empty());
  const Shift first = can_shift ? find_shift(want, view, 0) : Shift{};
  if (first.useful == 0) {
    paint_view(want, view, row, s.col(), out);
    return;
  }
  const Rows before = shown_;
  const Pen pen = pen_;
  std::string& best = best_;
  best.clear();
  paint_view(want, view, row, s.col(), best);
  Rows best_rows = shown_;
  Pen best_pen = pen_;
  // The two most promising distances are tried.
  Shift sh = first;
  for (int attempt = 0; attempt < 2 && sh.useful > 0; ++attempt) {
    shown_ = before;
    pen_ = pen;
    std::string& shifted = trial_;
    shifted.clear();
    shift(sh, shifted);
    paint_view(want, view, row, s.col(), shifted);
    if (shifted.size() < best.size()) {
      best.swap(shifted);
      best_rows = shown_;
      best_pen = pen_;
    }
    if (attempt == 0) {
      shown_ = before;
      sh = find_shift(want, view, first.by);
    }
  }
  shown_ = best_rows;
  pen_ = best_pen;
  out += best;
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
  out += cup(0, 0);
  valid_ = false;
  notice_ = true;
}

}  // namespace korvalen
