// The generator's walk and its plan, against the fake file-system layer.
#include "tree/walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <sstream>

#include "base/internal/paths.h"
#include "tests/support/fake_fs.h"

namespace {

// What a progress line counts, and Ctrl-C: the walk's ticker, as a program gives it one. Like
// wtree's, it looks at the interrupt once every 256 items, and at once between a file's chunks.
class Counter {
 public:
  explicit Counter(bool interrupted = false) : stop_(interrupted) {}
  Ticker ticker() {
    return {this,
            [](void* c, std::uint64_t n) {
              auto* k = static_cast<Counter*>(c);
              const std::uint64_t before = k->done_.fetch_add(n);
              if ((before + n) / 256 != before / 256 && k->stop_) k->seen_ = true;
              return !k->seen_;
            },
            [](void* c) { return static_cast<Counter*>(c)->stop_.load(); }};
  }
  std::uint64_t done() const { return done_; }
  bool stopped() const { return seen_ || stop_; }

 private:
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> stop_;
  std::atomic<bool> seen_{false};  // a check found the interrupt: every worker stops
};

using Calls = std::vector<std::string>;

class Tree : public ::testing::Test {
 protected:
  void SetUp() override { fake_fs::reset(); }
  void TearDown() override {
    // However a walk ends, it leaves nothing open and never misuses a handle.
    EXPECT_TRUE(fs().open.empty());
    EXPECT_EQ(fs().misuse, Calls{});
  }
  static fake_fs::State& fs() { return fake_fs::state(); }
  static Failures walk(std::int32_t levels, std::int32_t children, const std::string& root) {
    TreeSink sink;
    make_tree({levels, children, root}, sink);
    return sink.failures();
  }
  static std::size_t opens() {
    return static_cast<std::size_t>(std::count_if(
        fs().calls.begin(), fs().calls.end(),
        [](const auto& c) { return c.rfind("open", 0) == 0 || c.rfind("below", 0) == 0; }));
  }
};

// The directories of a complete tree below `root` (normalised, root included).
std::set<std::string> complete(const std::string& root, int levels, int children) {
  std::set<std::string> all{root};
  std::vector<std::string> level{root};
  for (int l = 0; l < levels; ++l) {
    std::vector<std::string> below;
    for (const auto& p : level)
      for (int i = 1; i <= children; ++i) below.push_back(p + "/w" + std::to_string(i));
    all.insert(below.begin(), below.end());
    level = below;
  }
  return all;
}

std::string chain(const std::string& root, int levels) {
  std::string p = root;
  for (int i = 0; i < levels; ++i) p += "/w1";
  return p;
}

TEST_F(Tree, WorkedExampleMakesTwelveDirectoriesDepthFirstOneCallEach) {
  fs().dirs = {"D:", "D:/out"};
  EXPECT_EQ(walk(2, 3, "D:\\out\\").count, 0u);
  std::set<std::string> expected = complete("D:/out", 2, 3);
  expected.insert("D:");
  EXPECT_EQ(fs().dirs, expected);
  // The root is made (or found) and opened once; below it, one call a directory, relative to it.
  Calls order{"mkdir 0 D:\\out\\", "open 0 D:\\out\\"};
  for (int i = 1; i <= 3; ++i) {
    order.push_back("mkdir 3 w" + std::to_string(i) + "\\");
    for (int j = 1; j <= 3; ++j)
      order.push_back("mkdir 3 w" + std::to_string(i) + "\\w" + std::to_string(j) + "\\");
  }
  order.push_back("close 3");
  EXPECT_EQ(fs().calls, order);
}

TEST_F(Tree, MissingRootIsMadeFirstAndW9ComesBeforeW10) {
  walk(1, 12, "r\\");
  Calls expected{"mkdir 0 r\\", "open 0 r\\"};
  for (int i = 1; i <= 12; ++i) expected.push_back("mkdir 3 w" + std::to_string(i) + "\\");
  expected.push_back("close 3");
  EXPECT_EQ(fs().calls, expected);
}

TEST_F(Tree, SmallCases) {
  const struct {
    std::int32_t levels, children;
    const char* root;
    std::set<std::string> after;
  } cases[] = {
      {0, 5, "D:\\out", {"D:", "D:/out"}},  // level 0: the root only
      {0, -1, "D:\\out", {"D:", "D:/out"}},
      {0, 1, "D:\\a\\b/c\\", {"D:", "D:/a", "D:/a/b", "D:/a/b/c"}},  // and its missing parents
      {1, 2, "D:\\out", {"D:", "D:/outw1", "D:/outw2"}},             // names glued to the last part
      {3, 0, "D:\\out\\", {"D:"}},                                   // nothing, not even the root
      {3, -4, "D:\\out\\", {"D:"}},
      {2, 1, "D:\\my dir\\", {"D:", "D:/my dir", "D:/my dir/w1", "D:/my dir/w1/w1"}},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fs().dirs = {"D:"};
    EXPECT_EQ(walk(c.levels, c.children, c.root).count, 0u);
    EXPECT_EQ(fs().dirs, c.after) << c.levels << " " << c.children << " " << c.root;
  }
}

TEST_F(Tree, SecondRunChangesNothing) {
  walk(3, 2, "t\\");
  const auto before = fs().dirs;
  EXPECT_EQ(walk(3, 2, "t\\").count, 0u);
  EXPECT_EQ(fs().dirs, before);
}

TEST_F(Tree, FailuresCountWholeSubtreesAndTheWalkGoesOn) {
  const struct {
    const char* what;
    std::set<std::string> files;
    std::map<std::string, int> refuse;
    std::uint64_t failed;
    const char* first;
    int error;
  } cases[] = {
      {"a file where an inner directory goes", {"out/w2"}, {}, 4, "out\\w2\\", fake_fs::not_a_dir},
      {"leaves refused", {}, {{"out/w1/w2", 13}, {"out/w3/w1", 13}}, 2, "out\\w1\\w2\\", 13},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fs().dirs = {"out"};
    fs().files = c.files;
    fs().refuse = c.refuse;
    const Failures f = walk(2, 3, "out\\");
    EXPECT_EQ(f.count, c.failed) << c.what;
    EXPECT_EQ(f.first_path, c.first) << c.what;
    EXPECT_EQ(f.first_error.code, c.error) << c.what;
    EXPECT_TRUE(fs().dirs.count("out/w3/w3")) << c.what;
    EXPECT_TRUE(fs().dirs.count("out/w1/w1")) << c.what;
  }
}

TEST_F(Tree, WhatStandsInTheRootsPlaceGivesItsOwnReason) {
  // Not "exists": the reason why what is there is no directory.
  const struct {
    const char* what;
    const char* root;
    std::set<std::string> files;
    std::map<std::string, int> broken;
    int error;
  } cases[] = {
      {"a file", "out\\", {"out"}, {}, fake_fs::not_a_dir},
      {"a dangling link", "out\\", {}, {{"out", fake_fs::no_entry}}, fake_fs::no_entry},
      {"a link loop", "out\\", {}, {{"out", fake_fs::link_loop}}, fake_fs::link_loop},
      {"a dangling link above it",
       "out\\sub\\",
       {},
       {{"out", fake_fs::no_entry}},
       fake_fs::no_entry},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fs().files = c.files;
    fs().broken = c.broken;
    const Failures f = walk(2, 2, c.root);
    EXPECT_EQ(f.count, 6u) << c.what;
    EXPECT_EQ(f.first_path, std::string(c.root) + "w1\\") << c.what;
    EXPECT_EQ(f.first_error.code, c.error) << c.what;
  }
  // The root alone.
  fake_fs::reset();
  fs().broken = {{"out", fake_fs::link_loop}};
  const Failures f = walk(0, 1, "out");
  EXPECT_EQ(f.count, 1u);
  EXPECT_EQ(f.first_path, "out");
  EXPECT_EQ(f.first_error.code, fake_fs::link_loop);
}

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
    EXPECT_EQ(sink.failures().count, 0u);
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
  EXPECT_EQ(sink.failures().first_problem.kind, Problem::moved);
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

TEST_F(Tree, ProgressIsToldOfEveryDirectory) {
  fs().dirs = {"r"};
  fs().files = {"r/w4"};  // failed ones count as dealt with, subtree and all
  Counter progress;
  TreeSink sink(progress.ticker());
  make_tree({3, 10, "r\\"}, sink);
  EXPECT_EQ(progress.done(), 1110u);
}

TEST_F(Tree, DirectoryEndsSkipTheSecondByteOfATwoByteCharacter) {
  const struct {
    bool gbk;
    const char* path;
    std::vector<std::size_t> ends;
  } cases[] = {
      {false, "", {}},
      {false, "out", {}},
      {false, "out\\", {4}},
      {false, "/a//b\\/c", {1, 4, 7}},
      {false, "a\\\x81\\b", {2, 4}},  // no lead bytes outside GBK
      {true, "a\\\x81\\b", {2}},      // 0x81 0x5C is one character in GBK
      {true, "\xD6\xD0\\x\\", {3, 5}},
  };
  for (const auto& c : cases) {
    fs().gbk = c.gbk;
    EXPECT_EQ(fsys::directory_ends(c.path), c.ends) << c.path;
  }
}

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

TEST_F(Tree, DfsTakesTheChildCountFromN1) {
  n1 = 2;
  EXPECT_EQ(dfs(2, "t\\").count, 0u);
  EXPECT_EQ(fs().dirs, complete("t", 2, 2));
}

}  // namespace

namespace {

class TreeFiles : public Tree {
 protected:
  static Failures walk_plan(const Plan& plan, std::span<const std::int64_t> prefix = {}) {
    TreeSink sink;
    make_tree(plan, sink, prefix);
    return sink.failures();
  }
  static std::vector<std::string> file_calls() {
    std::vector<std::string> files;
    for (const auto& c : fs().calls)
      if (c.rfind("file ", 0) == 0) files.push_back(c);
    return files;
  }
};

TEST_F(TreeFiles, EveryLeafGetsItsFilesRightAfterIt) {
  fs().dirs = {"t"};
  EXPECT_EQ(walk_plan({2, 2, "t\\", 2, 10}).count, 0u);
  EXPECT_EQ(
      fs().calls,
      (Calls{"mkdir 0 t\\", "open 0 t\\", "mkdir 3 w1\\", "mkdir 3 w1\\w1\\", "file 3 w1\\w1\\f1",
             "file 3 w1\\w1\\f2", "mkdir 3 w1\\w2\\", "file 3 w1\\w2\\f1", "file 3 w1\\w2\\f2",
             "mkdir 3 w2\\", "mkdir 3 w2\\w1\\", "file 3 w2\\w1\\f1", "file 3 w2\\w1\\f2",
             "mkdir 3 w2\\w2\\", "file 3 w2\\w2\\f1", "file 3 w2\\w2\\f2", "close 3"}));
  EXPECT_EQ(fs().sizes.size(), 8u);
  EXPECT_EQ(fs().written, 80u);
}

TEST_F(TreeFiles, WhereTheFilesGo) {
  const struct {
    const char* what;
    std::int32_t levels, children;
    const char* root;
    std::int32_t files;
    std::set<std::string> made;  // normalised
  } cases[] = {
      {"a root made alone, with its separator", 0, 5, "r\\", 2, {"r/f1", "r/f2"}},
      {"a root made alone, without", 0, 5, "r", 1, {"r/f1"}},
      {"the current directory", 0, 5, "", 1, {"f1"}},
      {"names glued to the root", 1, 2, "r", 1, {"rw1/f1", "rw2/f1"}},
      {"ten files and more",
       1,
       1,
       "r/",
       10,
       {"r/w1/f1", "r/w1/f10", "r/w1/f2", "r/w1/f3", "r/w1/f4", "r/w1/f5", "r/w1/f6", "r/w1/f7",
        "r/w1/f8", "r/w1/f9"}},
      {"no children: nothing", 2, 0, "r/", 3, {}},
      {"no files", 1, 2, "r/", 0, {}},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    walk_plan({c.levels, c.children, c.root, c.files, 1});
    std::set<std::string> made;
    for (const auto& [path, size] : fs().sizes) made.insert(path);
    EXPECT_EQ(made, c.made) << c.what;
  }
}

TEST_F(TreeFiles, SparseFilesAreNotWrittenAndBigOnesInChunks) {
  walk_plan({1, 2, "r/", 1, 5u << 20, true});
  EXPECT_EQ(fs().sparse, (std::set<std::string>{"r/w1/f1", "r/w2/f1"}));
  EXPECT_EQ(fs().written, 0u);
  fake_fs::reset();
  walk_plan({1, 1, "r/", 1, 5u << 20});  // the fake notes a write with no data to write
  EXPECT_EQ(fs().written, 5u << 20);
}

TEST_F(TreeFiles, FailuresCountFilesAndNameTheFirstPathDepthFirst) {
  fs().dirs = {"r"};
  fs().refuse = {{"r/w1/w1/f2", 13}, {"r/w2", 13}};
  const Failures f = walk_plan({2, 2, "r\\", 3, 1});
  EXPECT_EQ(f.first_path, "r\\w1\\w1\\f2");  // a file before the directory after it
  EXPECT_EQ(f.count, 3u);                    // r\w2\ and its two leaves
  EXPECT_EQ(f.files, 1u + 2 * 3);
}

TEST_F(TreeFiles, ProgressCountsFilesAndCtrlCStopsBetweenThem) {
  fs().dirs = {"r"};
  Counter progress;
  TreeSink sink(progress.ticker());
  make_tree({1, 3, "r/", 100, 1}, sink);
  EXPECT_EQ(progress.done(), 3u + 300);
}

TEST_F(TreeFiles, ASubtreeIsMadeAloneFromItsIndices) {
  fs().dirs = {"r", "r/w2"};
  const std::int64_t prefix[] = {2};
  EXPECT_EQ(walk_plan({3, 2, "r/", 1, 1}, prefix).count, 0u);
  std::set<std::string> expected{"r", "r/w2"};
  for (const char* a : {"/w1", "/w2"}) {
    expected.insert(std::string("r/w2") + a);
    for (const char* b : {"/w1", "/w2"}) expected.insert(std::string("r/w2") + a + b);
  }
  EXPECT_EQ(fs().dirs, expected);
  EXPECT_EQ(fs().sizes.size(), 4u);
  const std::int64_t leaf[] = {1, 1, 1};  // as deep as the tree: nothing below
  fake_fs::reset();
  walk_plan({3, 2, "r/", 1, 1}, leaf);
  EXPECT_TRUE(fs().calls.empty());
}

// Walks on several threads: the split, and the same tree and report as one walk.
class TreeJobs : public TreeFiles {
 protected:
  void SetUp() override { TreeFiles::SetUp(); }
  struct Outcome {
    std::set<std::string> dirs;
    std::map<std::string, std::uint64_t> sizes;
    Failures failures;
    std::uint64_t done;
  };
  // Runs `plan` with `jobs` on a fresh fake holding `files` (in the way) and `refuse`.
  static Outcome run(const Plan& plan, std::uint32_t jobs, const std::set<std::string>& files,
                     const std::map<std::string, int>& refuse) {
    fake_fs::reset();
    fs().dirs = {"r"};
    fs().files = files;
    fs().refuse = refuse;
    Counter progress;
    TreeSink sink(progress.ticker());
    make_tree_jobs(plan, sink, jobs);
    return {fs().dirs, fs().sizes, sink.failures(), progress.done()};
  }
};

TEST_F(TreeJobs, SplitIsTheShallowestLevelWithFourSubtreesPerWorker) {
  const struct {
    std::int32_t levels, children;
    std::uint32_t jobs;
    Split expected;
  } cases[] = {
      {3, 12, 8, {2, 144}},                                           // 12 < 32 <= 144
      {3, 12, 2, {1, 12}},  {10, 5, 2, {2, 25}}, {3, 12, 1, {0, 0}},  // one job: one walk
      {2, 3, 8, {1, 3}},     // none has enough: the deepest above the leaves
      {1, 1884, 8, {0, 0}},  // one level: siblings are never shared out
      {5, 1, 8, {0, 0}},     // a chain
      {0, 5, 8, {0, 0}},    {4, 0, 8, {0, 0}},
  };
  for (const auto& c : cases) {
    const Split s = split_tree({c.levels, c.children, "r/"}, c.jobs);
    EXPECT_EQ(s.depth, c.expected.depth) << c.levels << " x " << c.children << ", " << c.jobs;
    EXPECT_EQ(s.subtrees, c.expected.subtrees) << c.levels << " x " << c.children << ", " << c.jobs;
  }
}

TEST_F(TreeJobs, SameTreeAndReportAsOneWalk) {
  // Failures above the split, at it and below it, directories and files; the first in depth-
  // first order (r/w1/w3/w2, in the first subtrees) is met after r/w3, which the levels above
  // the split meet first.
  const struct {
    const char* what;
    std::int32_t levels, children, files;  // below r\, files of 3 bytes
    std::set<std::string> in_the_way;
    std::map<std::string, int> refuse;
    const char* first;
  } cases[] = {
      {"nothing fails", 3, 4, 2, {}, {}, nullptr},
      {"deep before shallow",
       3,
       4,
       2,
       {"r/w1/w3/w2"},
       {{"r/w3", 13}, {"r/w2/w4", 13}, {"r/w4/w1/w1/f2", 13}},
       "r\\w1\\w3\\w2\\"},
      {"a file first", 3, 4, 2, {}, {{"r/w1/w1/w4/f1", 13}, {"r/w1/w2", 13}}, "r\\w1\\w1\\w4\\f1"},
      {"the first level's first directory", 4, 3, 1, {"r/w1"}, {}, "r\\w1\\"},
  };
  for (const auto& c : cases) {
    const Plan plan{c.levels, c.children, "r\\", c.files, 3};
    const Outcome one = run(plan, 1, c.in_the_way, c.refuse);
    if (c.first != nullptr) {
      EXPECT_EQ(one.failures.first_path, c.first) << c.what;
    }
    for (const std::uint32_t jobs : {2u, 3u, 8u}) {
      const Outcome many = run(plan, jobs, c.in_the_way, c.refuse);
      const std::string what = std::string(c.what) + ", jobs " + std::to_string(jobs);
      EXPECT_EQ(many.dirs, one.dirs) << what;
      EXPECT_EQ(many.sizes, one.sizes) << what;
      EXPECT_EQ(many.failures.count, one.failures.count) << what;
      EXPECT_EQ(many.failures.files, one.failures.files) << what;
      EXPECT_EQ(many.failures.first_path, one.failures.first_path) << what;
      EXPECT_EQ(many.failures.first_error.code, one.failures.first_error.code) << what;
      EXPECT_EQ(many.done, one.done) << what;  // the progress line adds up the same
    }
  }
}

TEST_F(TreeJobs, NoTwoWorkersMakeDirectoriesInOneParent) {
  run({3, 12, "r/"}, 8, {}, {});
  EXPECT_EQ(fs().dirs.size(), 1u + 12 + 144 + 1728);
  for (const auto& [parent, threads] : fs().makers) EXPECT_EQ(threads.size(), 1u) << parent;
}

TEST_F(TreeJobs, MissingRootIsMadeOnce) {
  fake_fs::reset();
  TreeSink sink;
  make_tree_jobs({3, 3, "new/deeper/"}, sink, 4);
  EXPECT_EQ(sink.failures().count, 0u);
  EXPECT_EQ(fs().dirs.size(), 2u + 3 + 9 + 27);
}

TEST_F(TreeJobs, CtrlCStopsEveryWorkerAtItsNextCheck) {
  const bool interrupted = true;
  fake_fs::reset();
  fs().dirs = {"r"};
  Counter progress(interrupted);
  TreeSink sink(progress.ticker());
  make_tree_jobs({4, 10, "r/"}, sink, 8);
  EXPECT_TRUE(progress.stopped());
  // Each worker stops at the first check after Ctrl-C (one per 256 items among them all), so
  // only a few hundred of the 11,110 directories are made.
  EXPECT_LT(fs().dirs.size(), 1000u);
}

TEST_F(TreeJobs, CtrlCStopsInsideALargeFile) {
  const bool interrupted = true;
  Counter progress(interrupted);
  TreeSink sink(progress.ticker());
  make_tree({0, 0, "r/", 3, 5u << 20}, sink);
  EXPECT_TRUE(progress.stopped());
  EXPECT_EQ(fs().written, 1u << 20);  // the first chunk of the first file
  EXPECT_EQ(fs().sizes, (std::map<std::string, std::uint64_t>{{"r/f1", 1u << 20}}));
}

TEST_F(TreeJobs, PartsOfProcessesAddUpToTheWholeTree) {
  // As wtree-mpi shares a tree: one makes the levels, each of three takes every third subtree.
  const Plan plan{3, 4, "r/", 1, 2};
  const Outcome one = run(plan, 1, {"r/w2/w3"}, {{"r/w4/w4/w1/f1", 13}});
  fake_fs::reset();
  fs().dirs = {"r"};
  fs().files = {"r/w2/w3"};
  fs().refuse = {{"r/w4/w4/w1/f1", 13}};
  const Split split = split_tree(plan, 2);
  TreeSink levels;
  const std::vector<std::uint64_t> failed = make_levels(plan, levels, 2, split);
  EXPECT_EQ(failed, (std::vector<std::uint64_t>{6}));  // w2/w3: subtree 4 + 3 - 1
  TreeSink all;
  all.merge(levels.failures());
  for (std::uint32_t rank : {2u, 0u, 1u}) {
    TreeSink part;
    make_subtrees(plan, part, 2, split, rank, 3, failed);
    all.merge(part.failures());
  }
  EXPECT_EQ(fs().dirs, one.dirs);
  EXPECT_EQ(fs().sizes, one.sizes);
  EXPECT_EQ(all.failures().count, one.failures.count);
  EXPECT_EQ(all.failures().files, one.failures.files);
  EXPECT_EQ(all.failures().first_path, one.failures.first_path);
}

}  // namespace

// Takes `top` and everything below it out of the fake.
void erase_below(fake_fs::State& s, const std::string& top) {
  const auto under = [&](const std::string& p) { return p == top || p.rfind(top + "/", 0) == 0; };
  for (auto it = s.dirs.begin(); it != s.dirs.end();)
    it = under(*it) ? s.dirs.erase(it) : std::next(it);
  for (auto it = s.sizes.begin(); it != s.sizes.end();)
    it = under(it->first) ? s.sizes.erase(it) : std::next(it);
}

// Checking and removing a tree made by the walk, with things changed in it.
class TreeOperations : public Tree {
 protected:
  struct Outcome {
    Failures failures;
    Tally tally;
  };
  static Outcome run(Operation op, std::uint32_t jobs = 1) {
    TreeSink sink;
    walk_tree_jobs(plan(), op, sink, jobs);
    return {sink.failures(), sink.tally()};
  }
  // 3 levels of 3 children below r/, two files of 10 bytes a leaf: 39 directories, 54 files.
  static Plan plan() { return {3, 3, "r/", 2, 10}; }
  void SetUp() override {
    Tree::SetUp();
    fs().dirs = {"r"};
    TreeSink sink;
    make_tree(plan(), sink);
    ASSERT_EQ(sink.failures().count + sink.failures().files, 0u);
    fs().calls.clear();
  }
};

TEST_F(TreeOperations, CheckingReportsWhatIsMissingOrWrongFirstInDepthFirstOrder) {
  const struct {
    const char* what;
    void (*change)(fake_fs::State&);
    Operation op;
    std::uint64_t directories, files;  // missing or wrong
    std::string first;
    int error;
    Problem::Kind problem;
    std::uint64_t a;
  } cases[] = {
      {"whole", [](fake_fs::State&) {}, Operation::check, 0, 0, "", 0, Problem::by_system, 0},
      {"a directory missing, its subtree with it",
       [](fake_fs::State& s) { erase_below(s, "r/w2/w3"); }, Operation::check, 4, 6, "r/w2\\w3\\",
       fake_fs::no_entry, Problem::by_system, 0},
      {"a file where a directory belongs",
       [](fake_fs::State& s) {
         s.dirs.erase("r/w3/w3/w1");
         for (const char* f : {"r/w3/w3/w1/f1", "r/w3/w3/w1/f2"}) s.sizes.erase(f);
         s.files.insert("r/w3/w3/w1");
       },
       Operation::check, 1, 2, "r/w3\\w3\\w1\\", fake_fs::not_a_dir, Problem::by_system, 0},
      {"a file of the wrong size", [](fake_fs::State& s) { s.sizes["r/w1/w2/w3/f2"] = 9; },
       Operation::check, 0, 1, "r/w1\\w2\\w3\\f2", 0, Problem::wrong_size, 9},
      {"a link where a file belongs",
       [](fake_fs::State& s) {
         s.sizes.erase("r/w1/w1/w1/f1");
         s.links["r/w1/w1/w1/f1"] = "r/w1/w1/w1/f2";
       },
       Operation::check, 0, 1, "r/w1\\w1\\w1\\f1", 0, Problem::not_regular, 0},
      {"a changed byte, unseen by checking",
       [](fake_fs::State& s) { s.contents["r/w2/w2/w2/f1"][7] ^= 1; }, Operation::check, 0, 0, "",
       0, Problem::by_system, 0},
      {"a changed byte, found by verifying",
       [](fake_fs::State& s) { s.contents["r/w2/w2/w2/f1"][7] ^= 1; }, Operation::verify, 0, 1,
       "r/w2\\w2\\w2\\f1", 0, Problem::wrong_data, 7},
  };
  for (const auto& c : cases) {
    for (const std::uint32_t jobs : {1u, 4u}) {
      SetUp();
      c.change(fs());
      fs().files.insert("r/w1/notes");  // an entry the plan does not name: counted, no error
      const Outcome o = run(c.op, jobs);
      EXPECT_EQ(o.failures.count, c.directories) << c.what << jobs;
      EXPECT_EQ(o.failures.files, c.files) << c.what << jobs;
      EXPECT_EQ(o.failures.first_path, c.first) << c.what << jobs;
      EXPECT_EQ(o.failures.first_error.code, c.error) << c.what << jobs;
      EXPECT_EQ(o.failures.first_problem.kind, c.problem) << c.what << jobs;
      EXPECT_EQ(o.failures.first_problem.a, c.a) << c.what << jobs;
      EXPECT_EQ(o.tally.extra, 1u) << c.what << jobs;
      EXPECT_EQ(fake_fs::mkdir_calls(), 0u) << c.what;  // checking changes nothing
    }
  }
}

TEST_F(TreeOperations, CheckingReadsEachDirectoryOnceAndLooksAtFilesAlone) {
  run(Operation::check);
  const auto count = [](const char* call) {
    return std::count_if(fs().calls.begin(), fs().calls.end(),
                         [&](const std::string& c) { return c.rfind(call, 0) == 0; });
  };
  EXPECT_EQ(count("list "), 1 + 39);  // the root and every directory below it
  EXPECT_EQ(count("status "), 54);    // a file's size; a directory's kind comes from a listing
}

TEST_F(TreeOperations, RemovingTakesThePlansNamesDeepestFirstAndLeavesTheRest) {
  const struct {
    const char* what;
    void (*change)(fake_fs::State&);
    std::uint64_t left;  // directories
    std::string first;
    int error;
    std::set<std::string> stays;  // besides the root
  } cases[] = {
      {"whole", [](fake_fs::State&) {}, 0, "", 0, {}},
      {"a foreign file: its directory and those above it left",
       [](fake_fs::State& s) { s.files.insert("r/w2/w1/w3/keep"); },
       3,
       "r/w2\\w1\\w3\\",  // the deepest, that holds it: removing meets it first
       fake_fs::not_empty,
       {"r/w2", "r/w2/w1", "r/w2/w1/w3", "r/w2/w1/w3/keep"}},
      {"a link in a directory's place: never followed, left with those above it",
       [](fake_fs::State& s) {
         erase_below(s, "r/w3/w1");
         s.links["r/w3/w1"] = "elsewhere";
       },
       2,
       "r/w3\\w1\\",
       fake_fs::not_a_dir,
       {"r/w3", "r/w3/w1"}},
      {"a part gone already", [](fake_fs::State& s) { erase_below(s, "r/w1"); }, 0, "", 0, {}},
  };
  for (const auto& c : cases) {
    for (const std::uint32_t jobs : {1u, 4u}) {
      SetUp();
      c.change(fs());
      const Outcome o = run(Operation::remove, jobs);
      EXPECT_EQ(o.failures.count, c.left) << c.what << jobs;
      EXPECT_EQ(o.failures.files, 0u) << c.what << jobs;
      EXPECT_EQ(o.failures.first_path, c.first) << c.what << jobs;
      EXPECT_EQ(o.failures.first_error.code, c.error) << c.what << jobs;
      // Removed, not there and left add up to the plan.
      EXPECT_EQ(o.tally.made_directories + o.tally.found_directories + o.failures.count, 39u)
          << c.what << jobs;
      EXPECT_EQ(o.tally.made_files + o.tally.found_files + o.failures.files, 54u) << c.what << jobs;
      std::set<std::string> there(fs().dirs.begin(), fs().dirs.end());
      there.insert(fs().files.begin(), fs().files.end());
      for (const auto& [l, to] : fs().links) there.insert(l);
      for (const auto& [f, size] : fs().sizes) there.insert(f);
      std::set<std::string> stays = c.stays;
      stays.insert("r");
      EXPECT_EQ(there, stays) << c.what << jobs;
    }
  }
}

// A link in a directory's place at any depth, above or below the split, leads to a copy of the
// tree's own names outside it: no operation, with any number of jobs, acts through it.
TEST_F(TreeOperations, NoOperationGoesThroughALinkAtAnyDepth) {
  for (const char* link : {"r/w1", "r/w2/w3", "r/w3/w2/w1"}) {
    for (const Operation op : {Operation::make, Operation::check, Operation::remove}) {
      for (const std::uint32_t jobs : {1u, 2u, 4u}) {
        SetUp();
        // The outside copy: the names below the link, with files of another size.
        const std::string below = std::string(link).substr(1);  // "/w1", ...
        for (const auto& d : complete("outside", 3, 3)) fs().dirs.insert(d);
        for (const auto& [f, size] : std::map<std::string, std::uint64_t>(fs().sizes))
          fs().sizes["outside" + f.substr(1)] = 3;
        erase_below(fs(), link);
        fs().links[link] = "outside" + below;
        const auto outside = [] {
          std::vector<std::string> all;
          for (const auto& d : fs().dirs)
            if (d.rfind("outside", 0) == 0) all.push_back(d);
          for (const auto& [f, size] : fs().sizes)
            if (f.rfind("outside", 0) == 0) all.push_back(f + "=" + std::to_string(size));
          return all;
        };
        const auto before = outside();
        const Outcome o = run(op, jobs);
        const std::string what = std::string(link) + " " + std::to_string(static_cast<int>(op)) +
                                 " jobs " + std::to_string(jobs);
        EXPECT_EQ(outside(), before) << what;
        EXPECT_EQ(fs().followed, Calls{}) << what;
        EXPECT_GT(o.failures.count, 0u) << what;  // the link is reported, never passed over
        EXPECT_EQ(fs().links.count(link), 1u) << what;
      }
    }
  }
}
