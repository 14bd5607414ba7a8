// How a walk reaches deep directories: from open directories, few at a time, climbing back
// up to the same directory it left, against the fake file-system layer.
#include <gtest/gtest.h>

#include "tests/tree/tree_support.h"

namespace {

using namespace tree_test;

TEST_F(Tree, DeepChainGoesOnFromOpenDirectoriesWithShortPaths) {
  fs().limits = {64, 100, 3};
  constexpr int levels = 600;  // 1,800 bytes of path below the root
  EXPECT_EQ(walk(levels, 1, "r\\").count, 0u);
  EXPECT_EQ(fs().dirs.size(), levels + 1u);
  EXPECT_TRUE(fs().dirs.count(chain("r", levels)));
  EXPECT_LE(fs().longest_call, 64u + 3);  // one name past the limit, at most
  EXPECT_LE(fs().most_open, 3u + 1);      // and the root's own
  EXPECT_GT(opens(), 0u);
  EXPECT_LE(opens() * 8, static_cast<std::size_t>(levels));  // one open serves many levels
  EXPECT_EQ(fake_fs::mkdir_calls(), levels + 1u);            // and one call each (+ the root)
}

TEST_F(Tree, DirectoriesClosedToKeepFewOpenAreReachedAgainByClimbing) {
  // Every level past a few needs its own anchor and only two may stay open besides the root's,
  // so going back up to a sibling climbs to the directory closed on the way down.
  fs().limits = {8, 40, 2};
  fs().dirs = {"t"};
  EXPECT_EQ(walk(10, 2, "t\\").count, 0u);
  EXPECT_EQ(fs().dirs, complete("t", 10, 2));
  EXPECT_LE(fs().longest_call, 40u);
  EXPECT_LE(fs().most_open, 2u + 1);
  EXPECT_TRUE(std::any_of(fs().calls.begin(), fs().calls.end(),
                          [](const std::string& c) { return c.rfind("up ", 0) == 0; }));
  // Checking and removing open every directory they go into: the same climb.
  for (const Operation op : {Operation::check, Operation::remove}) {
    TreeSink sink;
    walk_tree({10, 2, "t\\"}, op, sink);
    EXPECT_EQ(sink.report().failures.count, 0u);
    EXPECT_LE(fs().most_open, 2u + 1);
  }
  EXPECT_EQ(fs().dirs, (std::set<std::string>{"t"}));
}

TEST_F(Tree, AClimbThatArrivesElsewhereIsReportedAndStops) {
  // Someone swaps a directory the walk closed on the way down for another: the walk notices
  // on the way back and stops there rather than go on in the wrong place.
  fs().limits = {8, 40, 2};
  fs().dirs = {"t"};
  walk(6, 1, "t\\");
  fs().calls.clear();
  struct Swap {
    static bool advance(void*, std::uint64_t) {
      // Once the walk is deep, the second level is given another identity.
      if (fake_fs::state().calls.size() > 12) fake_fs::state().ids["t/w1/w1"] += 1000;
      return true;
    }
  };
  TreeSink sink(Ticker{nullptr, &Swap::advance, nullptr});
  walk_tree({6, 1, "t\\"}, Operation::remove, sink);
  EXPECT_EQ(sink.report().failures.first_problem.kind, Problem::moved);
  EXPECT_TRUE(fs().dirs.count("t/w1/w1"));  // nothing removed from where it arrived
}

TEST_F(Tree, RootLongerThanOneCallTakesIsReachedHopByHop) {
  fs().limits = {16, 30, 4};
  std::string root;
  for (int i = 0; i < 40; ++i) root += "dir\\";  // 160 bytes, none of it there yet
  EXPECT_EQ(walk(2, 2, root).count, 0u);
  std::string top = "dir";
  for (int i = 1; i < 40; ++i) top += "/dir";
  EXPECT_TRUE(fs().dirs.count(top));
  EXPECT_TRUE(fs().dirs.count(top + "/w2/w2"));
  EXPECT_EQ(fs().dirs.size(), 40u + 6);
  EXPECT_LE(fs().longest_call, 30u);
}

TEST_F(Tree, DirectoryThatCannotBeOpenedFailsWhatIsMadeFromIt) {
  fs().limits = {16, 100, 4};
  fs().dirs = {"r"};
  // The walk anchors somewhere on the chain; refuse every one of those.
  for (int depth = 1; depth <= 30; ++depth) fs().refuse_open[chain("r", depth)] = 13;
  const Failures f = walk(30, 1, "r\\");
  const std::size_t made = fs().dirs.size() - 1;
  EXPECT_LT(made, 30u);
  EXPECT_EQ(f.count, 30 - made);  // what was not made is all counted
  EXPECT_EQ(f.first_error.code, 13);
  std::string first = "r\\";
  for (std::size_t i = 0; i <= made; ++i) first += "w1\\";
  EXPECT_EQ(f.first_path, first);
}

}  // namespace
