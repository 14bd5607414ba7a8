// dfs: the tree made by one call, every directory with the program-wide child count n1.
#include "app/dfs.h"

#include <gtest/gtest.h>

#include "tests/support/fake_fs.h"

namespace {

TEST(Dfs, TakesTheChildCountFromN1) {
  fake_fs::reset();
  n1 = 2;
  EXPECT_EQ(dfs(2, "t\\").count, 0u);
  EXPECT_EQ(fake_fs::state().dirs, (std::set<std::string>{"t", "t/w1", "t/w1/w1", "t/w1/w2", "t/w2",
                                                          "t/w2/w1", "t/w2/w2"}));
}

}  // namespace
