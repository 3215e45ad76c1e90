#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace korvalen {
namespace {

TEST(Cp437, KnownGlyphs) {
  const struct {
    uint8_t byte;
    char32_t glyph;
    // clang-format off
  } cases[] = {
      {0x00, U' '},      {0x01, U'☺'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x13, U'‼'}, {0x1B, U'←'},
      {0x1F, U'▼'},      {0x20, U' '}, {0x41, U'A'}, {0x5C, U'\\'}, {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'},      {0x82, U'é'}, {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xA9, U'⌐'}, {0xB0, U'░'},
      {0xB3, U'│'},      {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'α'},
      {0xE1, U'ß'},      {0xE6, U'µ'}, {0xEA, U'Ω'}, {0xED, U'φ'}, {0xF9, U'∙'}, {0xFA, U'·'},
      {0xFB, U'√'},      {0xFC, U'ⁿ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

TEST(Cp437, GlyphsAreDistinctPrintableCharacters) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
    EXPECT_GE(g, U' ') << "byte " << b;
    EXPECT_FALSE(g >= 0x7F && g < 0xA0) << "byte " << b;  // DEL and C1 controls
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
  }
}

// NUL shares the space's blank, so only the space byte comes back for it.
TEST(Cp437, InverseRoundTrips) {
  for (int b = 0x01; b < 256; ++b) {
    EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  EXPECT_EQ(cp437_from_unicode(cp437_glyph(0x00)), 0x20);
}

TEST(Cp437, InverseOfOtherCodePoints) {
  const struct {
    char32_t cp;
    int byte;
    // clang-format off
  } cases[] = {
      {U'\0', -1},       {U'\n', -1},      {U'\x1b', -1},     {U'\x7f', -1},   {U'\u0080', -1},
      {U'€', -1},        {U'ı', -1},       {U'\uFFFD', -1},   {U'😀', -1},     {0x110000, -1},
      {U'\u03B2', 0xE1},  // beta typed for sharp s
      {U'\u03BC', 0xE6},  // Greek mu typed for the micro sign
      {U'\u2126', 0xEA},  // ohm sign
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_from_unicode(c.cp), c.byte) << "U+" << std::hex << uint32_t(c.cp);
  }
}

}  // namespace
}  // namespace korvalen

namespace korvalen {
namespace {

// Every byte comes out as its glyph's UTF-8: one, two and three-byte forms,
// NUL as a blank, and decoding the text gives one code point per byte.
TEST(Cp437, Utf8TextOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = cp437_to_utf8(all);
  std::size_t i = 0;
  for (int b = 0; b < 256; ++b) {
    ASSERT_LT(i, text.size()) << "byte " << b;
    const auto lead = static_cast<uint8_t>(text[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t cp = len == 1 ? lead : lead & (len == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<uint8_t>(text[i + k]);
      EXPECT_EQ(cont & 0xC0, 0x80) << "byte " << b;
      cp = cp << 6 | (cont & 0x3F);
    }
    EXPECT_EQ(cp, cp437_glyph(static_cast<uint8_t>(b))) << "byte " << b;
    i += len;
  }
  EXPECT_EQ(i, text.size());
  EXPECT_EQ(cp437_to_utf8(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB"), "╔═╗");
}

}  // namespace
}  // namespace korvalen
