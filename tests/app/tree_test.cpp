// The generator's walk and its plan, against the fake platform layer.
#include "app/tree.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// The walk takes its number of children per level from the global n1, and the fake file system is
// global too, so both are set back before each test.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    n1 = 0;
  }
  fake::State& fs() { return fake::state(); }
  // A copy, so a set taken before a second run stays as it was while that run works on the fake.
  std::set<std::string> dirs() { return fs().dirs; }
};

TEST_F(Tree, WorkedExampleMakesTwelveDirectoriesDepthFirst) {
  fs().dirs = {"D:"};
  n1 = 3;
  EXPECT_EQ(dfs(2, "D:\\out\\").failed, 0u);
  std::set<std::string> expected = {"D:", "D:/out"};
  for (int i = 1; i <= 3; ++i) {
    expected.insert("D:/out/w" + std::to_string(i));
    for (int j = 1; j <= 3; ++j)
      expected.insert("D:/out/w" + std::to_string(i) + "/w" + std::to_string(j));
  }
  EXPECT_EQ(dirs(), expected);
  // Leaves in ascending order of their index sequences.
  Calls leaves;
  // Four backslashes mark a leaf, as in D:\out\w1\w1\; its parent has three. A leaf tried twice
  // would appear twice here and break the comparison.
  for (const auto& c : fs().mkdir_calls)
    if (std::count(c.begin(), c.end(), '\\') == 4) leaves.push_back(c);
  Calls order;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      order.push_back("D:\\out\\w" + std::to_string(i) + "\\w" + std::to_string(j) + "\\");
  EXPECT_EQ(leaves, order);
}

TEST_F(Tree, EveryDirectoryCostsAboutOneCall) {
  fs().dirs = {"out"};
  n1 = 3;
  dfs(4, "out\\");
  EXPECT_EQ(dirs().size(), 1u + 3 + 9 + 27 + 81);
  // The root is there already, so no call is spent on a missing parent: 120 calls for 120 new
  // directories.
  EXPECT_EQ(fs().mkdir_calls.size(), 3u + 9 + 27 + 81);
}

TEST_F(Tree, NamesHaveNoLeadingZerosAndW9ComesBeforeW10) {
  n1 = 12;
  dfs(1, "r\\");
  // The first call fails for want of its parent, the root is made, and the same leaf is tried
  // again; the other eleven take one call each.
  Calls expected{"r\\w1\\", "r\\", "r\\w1\\"};  // the root is made as the first leaf's parent
  for (int i = 2; i <= 12; ++i) expected.push_back("r\\w" + std::to_string(i) + "\\");
  EXPECT_EQ(fs().mkdir_calls, expected);
}

TEST_F(Tree, SmallCases) {
  const struct {
    std::int32_t levels, children;
    const char* root;
    std::set<std::string> after;
  } cases[] = {
      {0, 5, "D:\\out", {"D:", "D:/out"}},  // level 0: the root only
      {0, -1, "D:\\out", {"D:", "D:/out"}},
      {1, 2, "D:\\out", {"D:", "D:/outw1", "D:/outw2"}},  // names glued to the last part
      {3, 0, "D:\\out\\", {"D:"}},                        // nothing, not even the root
      {3, -4, "D:\\out\\", {"D:"}},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, so each case has to clear the fake itself.
    fake::reset();
    fs().dirs = {"D:"};
    n1 = c.children;
    EXPECT_EQ(dfs(c.levels, c.root).failed, 0u);
    EXPECT_EQ(dirs(), c.after) << c.levels << " " << c.children << " " << c.root;
  }
}

TEST_F(Tree, SecondRunChangesNothing) {
  n1 = 2;
  dfs(3, "t\\");
  const auto before = dirs();
  EXPECT_EQ(dfs(3, "t\\").failed, 0u);
  EXPECT_EQ(dirs(), before);
}

TEST_F(Tree, FailuresAreCountedAndTheWalkGoesOn) {
  fs().dirs = {"out"};
  // A file where w2 belongs makes that directory fail, and everything below it counts as failed
  // too: 1 + 3 = 4.
  fs().files = {"out/w2"};
  n1 = 3;
  const TreeReport r = dfs(2, "out\\");
  EXPECT_EQ(r.failed, 4u);  // out\w2\ and its three children
  EXPECT_EQ(r.first_path, "out\\w2\\");
  EXPECT_EQ(r.first_error.code, fake::exists_not_dir);
  EXPECT_TRUE(fs().dirs.count("out/w3/w3"));
  EXPECT_TRUE(fs().dirs.count("out/w1/w1"));
}

TEST_F(Tree, FailingLeavesAreCountedOneByOne) {
  fs().dirs = {"out"};
  // Keyed by the fake's own spelling, with slashes and no separator at the end, while the report
  // gives the path as the walk wrote it.
  fs().refuse = {{"out/w1/w2", 13}, {"out/w2/w2", 13}};
  n1 = 2;
  const TreeReport r = dfs(2, "out\\");
  EXPECT_EQ(r.failed, 2u);
  EXPECT_EQ(r.first_path, "out\\w1\\w2\\");
  EXPECT_EQ(r.first_error.code, 13);
}

TEST_F(Tree, PlanCountsDirectoriesAndTheDeepestPath) {
  constexpr auto max32 = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t levels, children;
    // The root's length in characters, not its text. Each level adds "w", the digits of the
    // largest index and a separator: 7 + 2 * 3 = 13 for three children, 2 + 4 = 6 for twelve.
    std::uint64_t root, directories;
    // Set once the sum passes 64 bits: two children over 63 levels give 2^64 - 2, which still
    // fits, while 64 levels are held at 2^64 - 1. The deepest path stays exact even then, 64 * 3 =
    // 192.
    bool saturated;
    std::uint64_t deepest;
  } cases[] = {
      {2, 3, 7, 12, false, 13},
      {0, 3, 7, 1, false, 7},
      {0, -3, 7, 1, false, 7},
      {3, 0, 7, 0, false, 0},
      {1, 12, 2, 12, false, 6},
      {5, 10, 0, 111110, false, 20},
      {1000, 1, 4, 1000, false, 3004},
      {63, 2, 0, 18446744073709551614u, false, 189},
      {64, 2, 0, 18446744073709551615u, true, 192},
      {max32, max32, 0, 18446744073709551615u, true, 12ull * max32},
  };
  for (const auto& c : cases) {
    // With no levels the plan is the root alone, whatever the child count; with levels but no
    // children it is empty, and its deepest path is 0.
    const TreePlan p = plan_tree(c.levels, c.children, c.root);
    EXPECT_EQ(p.directories, c.directories) << c.levels << "x" << c.children;
    EXPECT_EQ(p.saturated, c.saturated) << c.levels << "x" << c.children;
    EXPECT_EQ(p.deepest_path, c.deepest) << c.levels << "x" << c.children;
  }
}

}  // namespace
