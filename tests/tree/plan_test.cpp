// A plan's size, before anything is made.
#include <gtest/gtest.h>

#include "tests/tree/tree_support.h"

namespace {

using namespace tree_test;

// The count is the sum of children^l over the levels, held at 2^64 - 1 and flagged when it is
// larger: 63 levels of 2 make 2^64 - 2, which still fits, and 64 do not. With no levels the root
// alone counts as one.
TEST_F(Tree, SizeCountsDirectoriesAndTheDeepestPath) {
  constexpr auto max32 = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t levels, children;
    std::uint64_t directories;
    bool saturated;
    std::uint64_t below;
  } cases[] = {
      {2, 3, 12, false, 6},
      {0, 3, 1, false, 0},
      {0, -3, 1, false, 0},
      {3, 0, 0, false, 0},
      {1, 12, 12, false, 4},
      {5, 10, 111110, false, 20},
      {5000, 1, 5000, false, 15000},
      {63, 2, 18446744073709551614u, false, 189},
      {64, 2, 18446744073709551615u, true, 192},
      {max32, max32, 18446744073709551615u, true, 12ull * max32},
  };
  for (const auto& c : cases) {
    const TreeSize s = measure({c.levels, c.children, "root"});
    EXPECT_EQ(s.directories, c.directories) << c.levels << "x" << c.children;
    EXPECT_EQ(s.saturated, c.saturated) << c.levels << "x" << c.children;
    EXPECT_EQ(s.below, c.below) << c.levels << "x" << c.children;
  }
}

}  // namespace
