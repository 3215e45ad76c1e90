// Code page 437 glyph table and its inverse.
#include "console/cp437.h"

#include <array>
#include <cstddef>

namespace korvalen {
namespace {

// The glyph of every byte. The control range shows the classic pictures; NUL
// is a blank and 0xFF the non-breaking space.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',  // 0_
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',  // 1_
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',  // 2_
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',  // 3_
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',  // 4_
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',  // 5_
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',  // 6_
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',  // 7_
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',  // 8_
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  // 9_
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',  // A_
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',  // B_
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',  // C_
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',  // D_
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',  // E_
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',  // F_
};
// clang-format on

// Characters without a byte of their own that are commonly typed for one of
// the table's glyphs (Greek letters vs. the math symbols they look like).
struct Alias {
  char32_t cp;
  uint8_t byte;
};
constexpr Alias kAliases[] = {
    {U'\u03B2', 0xE1},  // GREEK SMALL LETTER BETA for sharp s
    {U'\u03BC', 0xE6},  // GREEK SMALL LETTER MU for micro sign
    {U'\u2126', 0xEA},  // OHM SIGN for capital omega
    {U'\u2211', 0xE4},  // N-ARY SUMMATION for capital sigma
    {U'\u03D5', 0xED},  // GREEK PHI SYMBOL for small phi
    {U'\u2205', 0xED},  // EMPTY SET for small phi
    {U'\u2208', 0xEE},  // ELEMENT OF for small epsilon
};

struct Entry {
  char32_t cp;
  uint8_t byte;
};
constexpr std::size_t kEntries = 255 + std::size(kAliases);

// Code point -> byte, sorted by code point. Byte 0 is left out: its blank is
// the glyph of the space byte.
constexpr std::array<Entry, kEntries> kInverse = [] {
  std::array<Entry, kEntries> t{};
  std::size_t n = 0;
  for (std::size_t b = 1; b < 256; ++b) t[n++] = {kGlyphs[b], static_cast<uint8_t>(b)};
  for (const Alias& a : kAliases) t[n++] = {a.cp, a.byte};
  for (std::size_t i = 1; i < n; ++i) {  // insertion sort, compile time only
    const Entry e = t[i];
    std::size_t j = i;
    for (; j > 0 && t[j - 1].cp > e.cp; --j) t[j] = t[j - 1];
    t[j] = e;
  }
  return t;
}();

constexpr bool strictly_sorted() {
  for (std::size_t i = 1; i < kInverse.size(); ++i)
    if (kInverse[i - 1].cp >= kInverse[i].cp) return false;
  return true;
}
static_assert(strictly_sorted(), "every glyph and alias must be distinct");

}  // namespace

char32_t cp437_glyph(uint8_t byte) { return kGlyphs[byte]; }

int cp437_from_unicode(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  std::size_t lo = 0, hi = kInverse.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (kInverse[mid].cp < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < kInverse.size() && kInverse[lo].cp == cp) return kInverse[lo].byte;
  return -1;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char b : bytes) {
    const char32_t cp = kGlyphs[static_cast<uint8_t>(b)];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {  // the table has nothing beyond the basic plane
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace korvalen
