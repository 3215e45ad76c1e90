#include "test_support.h"

namespace korvalen::testing {
namespace {

struct ReleaseCase {
  uint16_t code;
  const char* message;
};

TEST(MemoryRelease, RefusalEndsTheProgramBeforeAnyScreen) {
  const ReleaseCase cases[] = {
      {7, "tape:  damaged memory control block"},
      {8, "tape:  insuffcient memory"},
      {9, "tape:  incorrect memory block address"},
      {1, "tape:  unknown bad return code after int 21h/4ah.  ax = 0001h"},
      {255, "tape:  unknown bad return code after int 21h/4ah.  ax = 00FFh"},
      {0x1234, "tape:  unknown bad return code after int 21h/4ah.  ax = 1234h"},
  };
  for (const auto& c : cases) {
    Session r;
    r.con.write_string("C:\\>korvalen$");  // what the shell left on the screen
    r.con.set_resize_result(c.code);
    SCOPED_TRACE("release code " + std::to_string(c.code));
    r.go();
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message(), c.message);
    EXPECT_EQ(r.con.key_reads(), 0u);
    EXPECT_EQ(trimmed(r.row(1)), "C:\\>korvalen");
    EXPECT_EQ(trimmed(r.row(2)), c.message);
  }
}

TEST(MemoryRelease, KeepsExactlyThePspAndTheLoadImage) {
  Session r;
  r.keys({k::Esc}).go();
  EXPECT_EQ(r.con.last_resize(), 2207);
}

TEST(NormalExit, EscLeavesABlankScreenWithTheCursorTopLeft) {
  const char* to_screen[] = {"", "1", "12", "129", "1293"};
  for (const char* prefix : to_screen) {
    Session r;
    r.type(prefix).keys({k::Esc}).go();
    SCOPED_TRACE(std::string("after \"") + prefix + "\"");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message(), "");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmed(r.row(row)), "") << "row " << row;
    EXPECT_EQ(r.cursor(), std::make_pair(1, 1));
  }
}

}  // namespace
}  // namespace korvalen::testing
