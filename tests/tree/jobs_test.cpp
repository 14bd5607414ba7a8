// Walks shared among threads and processes, against the fake file-system layer.
#include <gtest/gtest.h>

#include "tests/tree/tree_support.h"

namespace {

using namespace tree_test;

// Walks on several threads: the split, and the same tree and report as one walk.
class TreeJobs : public Tree {
 protected:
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
    walk_tree_jobs(plan, Operation::make, sink, jobs);
    return {fs().dirs, fs().sizes, sink.report().failures, progress.done()};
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
  walk_tree_jobs({3, 3, "new/deeper/"}, Operation::make, sink, 4);
  EXPECT_EQ(sink.report().failures.count, 0u);
  EXPECT_EQ(fs().dirs.size(), 2u + 3 + 9 + 27);
}

TEST_F(TreeJobs, CtrlCStopsEveryWorkerAtItsNextCheck) {
  const bool interrupted = true;
  fake_fs::reset();
  fs().dirs = {"r"};
  Counter progress(interrupted);
  TreeSink sink(progress.ticker());
  walk_tree_jobs({4, 10, "r/"}, Operation::make, sink, 8);
  EXPECT_TRUE(progress.stopped());
  // Each worker stops at the first check after Ctrl-C (one per 256 items among them all), so
  // only a few hundred of the 11,110 directories are made.
  EXPECT_LT(fs().dirs.size(), 1000u);
}

TEST_F(TreeJobs, CtrlCStopsInsideALargeFile) {
  const bool interrupted = true;
  Counter progress(interrupted);
  TreeSink sink(progress.ticker());
  walk_tree({0, 0, "r/", 3, 5u << 20}, Operation::make, sink);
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
  const std::vector<std::uint64_t> failed = walk_levels(plan, Operation::make, levels, 2, split);
  EXPECT_EQ(failed, (std::vector<std::uint64_t>{6}));  // w2/w3: subtree 4 + 3 - 1
  TreeSink all;
  all.merge(decode(encode(levels.report())).value());
  for (std::uint32_t rank : {2u, 0u, 1u}) {
    TreeSink part;
    walk_subtrees(plan, Operation::make, part, 2, split, rank, 3, failed);
    all.merge(decode(encode(part.report())).value());  // as the ranks hand theirs over
  }
  EXPECT_EQ(fs().dirs, one.dirs);
  EXPECT_EQ(fs().sizes, one.sizes);
  EXPECT_EQ(all.report().failures.count, one.failures.count);
  EXPECT_EQ(all.report().failures.files, one.failures.files);
  EXPECT_EQ(all.report().failures.first_path, one.failures.first_path);
}

}  // namespace
