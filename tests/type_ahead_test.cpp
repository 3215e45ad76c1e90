// The keys typed ahead, shared by the terminal and the page: 15 wait, the
// oldest go first, and past the limit the oldest are dropped.
#include "console/type_ahead.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalen {
namespace {

std::vector<uint16_t> drain(TypeAhead& t) {
  std::vector<uint16_t> out;
  while (!t.empty()) out.push_back(t.take());
  return out;
}

TEST(TypeAhead, KeepsTheNewestFifteenInOrder) {
  // Below, at and past the limit, and past it by more than a whole ring.
  for (uint16_t pushed : {1, 14, 15, 16, 31, 100}) {
    TypeAhead t;
    for (uint16_t k = 1; k <= pushed; ++k) t.push(k);
    const uint16_t kept = pushed < TypeAhead::kSize ? pushed : TypeAhead::kSize;
    EXPECT_EQ(t.size(), kept) << pushed;
    EXPECT_EQ(t.contains(pushed), true) << pushed;
    EXPECT_EQ(t.contains(static_cast<uint16_t>(pushed - kept)), false) << pushed;
    std::vector<uint16_t> want;
    for (uint16_t k = pushed - kept + 1; k <= pushed; ++k) want.push_back(k);
    EXPECT_EQ(drain(t), want) << pushed;
    EXPECT_EQ(t.take(), 0) << "nothing waits";
  }
}

TEST(TypeAhead, TakingAndPushingInTurnWrapsTheRing) {
  TypeAhead t;
  for (uint16_t k = 1; k <= 10; ++k) t.push(k);
  for (uint16_t k = 1; k <= 7; ++k) EXPECT_EQ(t.take(), k);
  // Wraps past the end of the ring, then overflows: 8..10 and 11..22 are
  // 15, then 23 pushes out 8.
  for (uint16_t k = 11; k <= 23; ++k) t.push(k);
  std::vector<uint16_t> want;
  for (uint16_t k = 9; k <= 23; ++k) want.push_back(k);
  EXPECT_EQ(drain(t), want);
  t.push(5);
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(t.contains(5));
}

}  // namespace
}  // namespace korvalen
