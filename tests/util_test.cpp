#include <cstring>

#include "test_support.h"
#include "util/bytes.h"

namespace korvalen::testing {
namespace {

struct Xn2xCase {
  uint16_t value;
  int16_t base;
  const char* digits;
};

// Without it GoogleTest prints the case as raw bytes, pointer included, and
// the test names that ctest shows change from build to build.
void PrintTo(const Xn2xCase& c, std::ostream* os) {
  *os << c.value << " in base " << c.base << " is " << c.digits;
}

class Xn2x : public ::testing::TestWithParam<Xn2xCase> {};

TEST_P(Xn2x, GivesDigitsMostSignificantFirstWithNulAfter) {
  VirtualConsole con;
  uint8_t wk[20];
  std::memset(wk, 'x', sizeof wk);
  const auto& c = GetParam();
  const uint16_t n = XN2X(con, c.value, c.base, wk);
  ASSERT_EQ(n, std::strlen(c.digits));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wk), n), c.digits);
  for (size_t i = n; i < sizeof wk; ++i) EXPECT_EQ(wk[i], 0) << i;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Bases, Xn2x,
    ::testing::Values(Xn2xCase{0, 10, "0"}, Xn2xCase{5, 10, "5"}, Xn2xCase{59, 10, "59"},
                      Xn2xCase{65535, 10, "65535"}, Xn2xCase{0, 16, "00"}, Xn2xCase{9, 16, "09"},
                      Xn2xCase{255, 16, "FF"}, Xn2xCase{256, 16, "0100"}, Xn2xCase{2748, 16, "0ABC"},
                      Xn2xCase{65535, 16, "FFFF"}, Xn2xCase{10, 11, "0A"}, Xn2xCase{65535, 11, "045268"},
                      Xn2xCase{65535, 2, "1111111111111111"}, Xn2xCase{7, 8, "7"}),
    [](const ::testing::TestParamInfo<Xn2xCase>& info) {
      return std::to_string(info.param.value) + "_base" + std::to_string(info.param.base);
    });
// clang-format on

struct An2hCase {
  const char* text;
  uint16_t value;
};

TEST(An2h, EveryByteCountsAsItsLowFourBits) {
  // clang-format off
  const An2hCase cases[] = {{"00", 0},     {"59", 59},         {"65535", 65535}, {"0000000001", 1},
                            {"1 ", 10},    {" 1", 1},          {":", 10},        {"?", 15},
                            {"\0\0", 0}};
  // clang-format on
  for (const auto& c : cases) {
    VirtualConsole con;
    uint16_t out = 7;
    const size_t n = c.text[0] == 0 ? 2 : std::strlen(c.text);
    AN2H(con, reinterpret_cast<const uint8_t*>(c.text), static_cast<uint16_t>(n), out);
    EXPECT_EQ(out, c.value) << c.text;
  }
}

// Every misuse ends the program through the fatal exit with its own message,
// written where the cursor stood.
struct FatalCase {
  const char* name;
  void (*misuse)(Console&);
  const char* message;
};

void expect_fatal(const FatalCase& c) {
  VirtualConsole con;
  con.set_cursor(0x0A05);
  EXPECT_THROW(c.misuse(con), Terminated) << c.name;
  ASSERT_TRUE(con.ended()) << c.name;
  EXPECT_EQ(con.ended()->status, 1) << c.name;
  EXPECT_EQ(con.ended()->message, c.message) << c.name;
}

TEST(Primitives, MisuseEndsTheProgramWithItsOwnMessage) {
  static uint8_t buf[4];
  // clang-format off
  const FatalCase cases[] = {
      {"movs", [](Console& c) { MOVS(c, buf, buf, 0); },
       "tape:  lnth of move cannot be 0 for movsb instruction (movs)"},
      {"cmps", [](Console& c) { CMPS(c, buf, buf, 0); },
       "tape:  lnth of compare cannot be 0 for cmpsb instruction (cmps)"},
      {"cmpr", [](Console& c) { uint8_t g; CMPR(c, buf, 0, 0, g); },
       "tape:  lnth of cmp instruction cannot be 0 (cmpr)"},
      {"filk", [](Console& c) { FILK(c, buf, 0, 0); }, "tape:  ln of mov instruction cannot be 0 (filk)"},
      {"xn2x base 1", [](Console& c) { uint8_t wk[20]; XN2X(c, 1, 1, wk); },
       "tape:  desired base must be 2 - 16 (xn2x)"},
      {"xn2x base 17", [](Console& c) { uint8_t wk[20]; XN2X(c, 1, 17, wk); },
       "tape:  desired base must be 2 - 16 (xn2x)"},
      {"an2h 0", [](Console& c) { uint16_t v; AN2H(c, buf, 0, v); },
       "tape:  nbr of ascii digits cannot be 0 (an2h)"},
      {"an2h 11", [](Console& c) { uint16_t v; AN2H(c, reinterpret_cast<const uint8_t*>("00000000001"), 11, v); },
       "tape:  nbr of ascii digits cannot exceed 10 (an2h)"},
      {"an2h 65536", [](Console& c) { uint16_t v; AN2H(c, reinterpret_cast<const uint8_t*>("65536"), 5, v); },
       "tape:  hex equivalent number is too big for register (an2h)"},
      {"an2h 70000", [](Console& c) { uint16_t v; AN2H(c, reinterpret_cast<const uint8_t*>("70000"), 5, v); },
       "tape:  hex equivalent number is too big for register (an2h)"},
  };
  // clang-format on
  for (const auto& c : cases) expect_fatal(c);
}

TEST(Primitives, FatalMessageGoesToTheCursorAfterItsLineBreak) {
  VirtualConsole con;
  con.set_cursor(0x0A05);  // row 11, column 6
  EXPECT_THROW(FILK(con, nullptr, 0, 0), Terminated);
  // Line feed then carriage return: the text starts at column 1 of the next row.
  EXPECT_EQ(trimmed(con.screen().row_text(11)), "tape:  ln of mov instruction cannot be 0 (filk)");
  EXPECT_EQ(trimmed(con.screen().row_text(10)), "");
}

TEST(Primitives, FailedAn2hStoresNothing) {
  VirtualConsole con;
  uint16_t v = 1234;
  EXPECT_THROW(AN2H(con, reinterpret_cast<const uint8_t*>("99999"), 5, v), Terminated);
  EXPECT_EQ(v, 1234);
}

TEST(Primitives, CompareAndTestRuns) {
  VirtualConsole con;
  auto b = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
  EXPECT_EQ(CMPS(con, b("59"), b("59"), 2), Order::Equal);
  EXPECT_EQ(CMPS(con, b("60"), b("59"), 2), Order::Greater);
  EXPECT_EQ(CMPS(con, b("59"), b("60"), 2), Order::Less);
  EXPECT_EQ(CMPS(con, b("0130"), b("0200"), 4), Order::Less);
  EXPECT_EQ(CMPS(con, b("5"), b("6"), 1), Order::Less);

  uint8_t run[3] = {0, 0, 0};
  uint8_t good = 0;
  CMPR(con, run, 3, 0, good);
  EXPECT_EQ(good, 'y');
  run[2] = '1';
  CMPR(con, run, 3, 0, good);
  EXPECT_EQ(good, 'n');
  run[2] = 0;
  run[0] = 'x';
  CMPR(con, run, 1, 0, good);
  EXPECT_EQ(good, 'n');
  FILK(con, run, 1, '7');
  MOVS(con, run, run + 2, 1);
  EXPECT_EQ(run[2], '7');
}

}  // namespace
}  // namespace korvalen::testing
