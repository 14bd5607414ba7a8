// One walk of a tree: making, checking and removing it, files and all, against the fake
// file-system layer.
#include <gtest/gtest.h>

#include "tests/tree/tree_support.h"

namespace {

using namespace tree_test;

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

TEST_F(Tree, ProgressIsToldOfEveryDirectory) {
  fs().dirs = {"r"};
  fs().files = {"r/w4"};  // failed ones count as dealt with, subtree and all
  Counter progress;
  TreeSink sink(progress.ticker());
  walk_tree({3, 10, "r\\"}, Operation::make, sink);
  EXPECT_EQ(progress.done(), 1110u);
}

class TreeFiles : public Tree {
 protected:
  static Failures walk_plan(const Plan& plan, std::span<const std::int64_t> prefix = {}) {
    TreeSink sink;
    walk_tree(plan, Operation::make, sink, prefix);
    return sink.report().failures;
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
  walk_tree({1, 3, "r/", 100, 1}, Operation::make, sink);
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
    return {sink.report().failures, sink.report().tally};
  }
  // 3 levels of 3 children below r/, two files of 10 bytes a leaf: 39 directories, 54 files.
  static Plan plan() { return {3, 3, "r/", 2, 10}; }
  void SetUp() override {
    Tree::SetUp();
    fs().dirs = {"r"};
    TreeSink sink;
    walk_tree(plan(), Operation::make, sink);
    ASSERT_EQ(sink.report().failures.count + sink.report().failures.files, 0u);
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
    std::uint64_t number;  // the file's wrong size, or the first byte that differs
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
      const Problem& p = o.failures.first_problem;
      EXPECT_EQ(p.kind == Problem::wrong_data ? p.offset : p.size, c.number) << c.what << jobs;
      EXPECT_EQ(o.tally.extra, 1u) << c.what << jobs;
      EXPECT_EQ(fake_fs::mkdir_calls(), 0u) << c.what;  // checking changes nothing
    }
  }
}

// The phases of one kind: mkdir then create make what make makes, unlink then rmdir remove what
// remove removes (the root stays); read finds what verifying finds in the files; each fails the
// files alone where a directory is not there, and rmdir leaves a directory that holds files.
TEST_F(TreeOperations, PhasesOfOneKindDoWhatTheWholeOnesDo) {
  const auto made = std::make_pair(fs().dirs, fs().sizes);
  for (const std::uint32_t jobs : {1u, 4u}) {
    fake_fs::reset();
    fs().dirs = {"r"};
    EXPECT_EQ(run(Operation::mkdir, jobs).failures.count, 0u) << jobs;
    EXPECT_TRUE(fs().sizes.empty()) << jobs;  // no file yet
    EXPECT_EQ(run(Operation::create, jobs).failures.files, 0u) << jobs;
    EXPECT_EQ(std::make_pair(fs().dirs, fs().sizes), made) << jobs;
    EXPECT_EQ(run(Operation::unlink, jobs).failures.files, 0u) << jobs;
    EXPECT_TRUE(fs().sizes.empty()) << jobs;
    EXPECT_EQ(fs().dirs, made.first) << jobs;  // the directories stay
    EXPECT_EQ(run(Operation::rmdir, jobs).failures.count, 0u) << jobs;
    EXPECT_EQ(fs().dirs, std::set<std::string>{"r"}) << jobs;
  }
  const struct {
    const char* what;
    void (*change)(fake_fs::State&);
    Operation op;
    std::uint64_t directories, files;  // failed
    std::string first;
    int error;
    Problem::Kind problem;
  } cases[] = {
      {"reading a changed byte", [](fake_fs::State& s) { s.contents["r/w2/w2/w2/f1"][7] ^= 1; },
       Operation::read, 0, 1, "r/w2\\w2\\w2\\f1", 0, Problem::wrong_data},
      {"reading a file of another size",
       [](fake_fs::State& s) {
         s.sizes["r/w1/w2/w3/f2"] = 9;
         s.contents["r/w1/w2/w3/f2"].resize(9);
       },
       Operation::read, 0, 1, "r/w1\\w2\\w3\\f2", 0, Problem::wrong_size},
      {"reading where a directory is missing: its files",
       [](fake_fs::State& s) { erase_below(s, "r/w2/w3"); }, Operation::read, 0, 6, "r/w2\\w3\\",
       fake_fs::no_entry, Problem::by_system},
      {"creating where a leaf is missing: its files",
       [](fake_fs::State& s) { erase_below(s, "r/w3/w1/w2"); }, Operation::create, 0, 2,
       "r/w3\\w1\\w2\\", fake_fs::no_entry, Problem::by_system},
      {"removing the directories with a file still in a leaf",
       [](fake_fs::State& s) {
         s.sizes = {{"r/w1/w1/w1/f1", 10}};
       },
       Operation::rmdir, 3, 0, "r/w1\\w1\\w1\\", fake_fs::not_empty, Problem::by_system},
  };
  for (const auto& c : cases) {
    for (const std::uint32_t jobs : {1u, 4u}) {
      SetUp();
      c.change(fs());
      const Outcome o = run(c.op, jobs);
      EXPECT_EQ(o.failures.count, c.directories) << c.what << jobs;
      EXPECT_EQ(o.failures.files, c.files) << c.what << jobs;
      EXPECT_EQ(o.failures.first_path, c.first) << c.what << jobs;
      EXPECT_EQ(o.failures.first_error.code, c.error) << c.what << jobs;
      EXPECT_EQ(o.failures.first_problem.kind, c.problem) << c.what << jobs;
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
      EXPECT_EQ(o.tally.removed_directories + o.tally.missing_directories + o.failures.count, 39u)
          << c.what << jobs;
      EXPECT_EQ(o.tally.removed_files + o.tally.missing_files + o.failures.files, 54u)
          << c.what << jobs;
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
    for (const Operation op :
         {Operation::make, Operation::check, Operation::remove, Operation::stat, Operation::create,
          Operation::read, Operation::unlink, Operation::rmdir}) {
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
        // The link is reported (with the files below it, by the phases of files), never
        // passed over.
        EXPECT_GT(o.failures.count + o.failures.files, 0u) << what;
        EXPECT_EQ(fs().links.count(link), 1u) << what;
      }
    }
  }
}

}  // namespace

namespace {

using namespace tree_test;

// What each walk counts, by kind of operation: done, found, not there, left, bytes; the same
// with one job or four. A file's create and writes are one call, counted as its create with the
// bytes it wrote; the phases of one kind do that kind alone.
TEST_F(Tree, EveryKindOfOperationIsCounted) {
  const Plan plan{2, 3, "r/", 2, 10};  // 12 directories, 18 files
  Plan sparse = plan;
  sparse.sparse = true;
  struct Want {
    Op op;
    std::uint64_t count, found, missing, left, bytes;
  };
  const auto whole = [](fake_fs::State&) { make_plan({2, 3, "r/", 2, 10}); };
  const auto directories = [](fake_fs::State&) { make_plan({2, 3, "r/", 0, 0}); };
  const struct {
    const char* what;
    Plan plan;
    Operation operation;
    void (*before)(fake_fs::State&);
    std::vector<Want> want;
    std::uint64_t items;  // what the workers dealt with
  } cases[] = {
      {"making a fresh tree",
       plan,
       Operation::make,
       [](fake_fs::State&) {},
       {{Op::mkdir, 12, 0, 0, 0, 0}, {Op::create, 18, 0, 0, 0, 180}},
       30},
      {"making it again: all found, nothing written",
       plan,
       Operation::make,
       whole,
       {{Op::mkdir, 0, 12, 0, 0, 0}, {Op::create, 0, 18, 0, 0, 0}},
       30},
      {"sparse files: created, not written",
       sparse,
       Operation::make,
       [](fake_fs::State&) {},
       {{Op::create, 18, 0, 0, 0, 0}},
       30},
      {"checking",
       plan,
       Operation::check,
       whole,
       {{Op::list, 13, 0, 0, 0, 0}, {Op::stat, 18, 0, 0, 0, 0}, {Op::read, 0, 0, 0, 0, 0}},
       30},
      {"verifying",
       plan,
       Operation::verify,
       whole,
       {{Op::stat, 0, 0, 0, 0, 0}, {Op::read, 18, 0, 0, 0, 180}},
       30},
      {"looking at every entry: a status call each, directories opened to go down",
       plan,
       Operation::stat,
       whole,
       {{Op::stat, 30, 0, 0, 0, 0}, {Op::open, 12, 0, 0, 0, 0}, {Op::list, 0, 0, 0, 0, 0}},
       30},
      {"removing with a part gone and a foreign file",
       plan,
       Operation::remove,
       [](fake_fs::State& s) {
         make_plan({2, 3, "r/", 2, 10});
         erase_below(s, "r/w1");
         s.files.insert("r/w2/w3/keep");
       },
       {{Op::rmdir, 6, 0, 4, 2, 0}, {Op::unlink, 12, 0, 6, 0, 0}},
       30},
      {"mkdir: the directories alone",
       plan,
       Operation::mkdir,
       [](fake_fs::State&) {},
       {{Op::mkdir, 12, 0, 0, 0, 0}, {Op::create, 0, 0, 0, 0, 0}},
       12},
      {"create: the files, in the leaves there",
       plan,
       Operation::create,
       directories,
       {{Op::create, 18, 0, 0, 0, 180}, {Op::mkdir, 0, 0, 0, 0, 0}},
       30},
      {"read: every file, whole",
       plan,
       Operation::read,
       whole,
       {{Op::read, 18, 0, 0, 0, 180}, {Op::list, 0, 0, 0, 0, 0}},
       30},
      {"unlink: the files alone, one part gone",
       plan,
       Operation::unlink,
       [](fake_fs::State& s) {
         make_plan({2, 3, "r/", 2, 10});
         erase_below(s, "r/w1");
       },
       {{Op::unlink, 12, 0, 6, 0, 0}, {Op::rmdir, 0, 0, 0, 0, 0}},
       30},
      {"rmdir: the directories alone",
       plan,
       Operation::rmdir,
       directories,
       {{Op::rmdir, 12, 0, 0, 0, 0}, {Op::unlink, 0, 0, 0, 0, 0}},
       12},
      {"rmdir with the files still there: every directory left",
       plan,
       Operation::rmdir,
       whole,
       {{Op::rmdir, 0, 0, 0, 12, 0}, {Op::unlink, 0, 0, 0, 0, 0}},
       12},
  };
  for (const auto& c : cases) {
    for (const std::uint32_t jobs : {1u, 4u}) {
      fake_fs::reset();
      fs().dirs = {"r"};
      c.before(fs());
      TreeSink sink;
      walk_tree_jobs(c.plan, c.operation, sink, jobs);
      for (const Want& w : c.want) {
        const OpStats& s = sink.report().meter[w.op];
        const std::string what =
            std::string(c.what) + " " + op_name(w.op) + " jobs " + std::to_string(jobs);
        EXPECT_EQ(s.count, w.count) << what;
        EXPECT_EQ(s.found, w.found) << what;
        EXPECT_EQ(s.missing, w.missing) << what;
        EXPECT_EQ(s.left, w.left) << what;
        EXPECT_EQ(s.bytes, w.bytes) << what;
        // Every call timed once: each that did or found something, and those that met nothing
        // there or something left (a subtree missing as a whole costs no call at all).
        EXPECT_GE(s.latency.count(), w.count + w.found) << what;
        EXPECT_LE(s.latency.count(), w.count + w.found + w.missing + w.left) << what;
      }
      // One entry for each thread that worked, their items adding up to the tree's.
      std::uint64_t items = 0;
      for (const WorkerTime& w : sink.report().workers) items += w.items;
      EXPECT_EQ(items, c.items) << c.what << " jobs " << jobs;
      EXPECT_GE(sink.report().workers.size(), 1u) << c.what;
    }
  }
}

}  // namespace

namespace {

using namespace tree_test;

// The stat operation looks at every planned entry once, depth first or in a random order that
// is the same for the same seed; what is wrong is reported as checking reports it.
TEST_F(Tree, StatLooksAtEveryEntryOnceInEitherOrder) {
  const Plan plan{3, 3, "r/", 2, 10};  // 39 directories, 54 files
  // The paths looked at, in order (the handles they are relative to left out).
  const auto looks = [] {
    std::vector<std::string> paths;
    for (const std::string& c : fs().calls)
      if (c.rfind("status ", 0) == 0 || c.rfind("below ", 0) == 0)
        paths.push_back(c.substr(c.find(' ', c.find(' ') + 1) + 1));
    return paths;
  };
  for (const bool random : {false, true}) {
    for (const std::uint32_t jobs : {1u, 3u}) {
      fake_fs::reset();
      fs().dirs = {"r"};
      make_plan(plan);
      fs().calls.clear();
      TreeSink sink;
      walk_tree_jobs(plan, Operation::stat, sink, jobs, {random, 7});
      const std::string what =
          std::string(random ? "random" : "depth first") + " jobs " + std::to_string(jobs);
      EXPECT_EQ(sink.report().failures.count + sink.report().failures.files, 0u) << what;
      EXPECT_EQ(sink.report().meter[Op::stat].count, 39u + 54) << what;  // each entry once
      EXPECT_EQ(sink.report().tally.found_directories, 39u) << what;
      EXPECT_EQ(sink.report().tally.found_files, 54u) << what;
      if (!random) continue;
      // One look each, by its path from the root: every entry's path once.
      std::set<std::string> paths;
      for (const std::string& p : looks()) paths.insert(p);
      EXPECT_EQ(paths.size(), 39u + 54) << what;
      if (jobs != 1) continue;
      // The same seed: the same order; another: another.
      const std::vector<std::string> first = looks();
      fs().calls.clear();
      TreeSink again;
      walk_tree_jobs(plan, Operation::stat, again, 1, {true, 7});
      EXPECT_EQ(looks(), first);
      fs().calls.clear();
      TreeSink other;
      walk_tree_jobs(plan, Operation::stat, other, 1, {true, 8});
      EXPECT_NE(looks(), first);
    }
  }
  // Something wrong: reported as checking reports it, the first in depth-first order first.
  for (const bool random : {false, true}) {
    fake_fs::reset();
    fs().dirs = {"r"};
    make_plan(plan);
    fs().sizes["r/w3/w1/w2/f1"] = 3;
    erase_below(fs(), "r/w2/w2/w3");
    TreeSink sink;
    walk_tree_jobs(plan, Operation::stat, sink, 1, {random, 3});
    EXPECT_EQ(sink.report().failures.first_path, "r/w2\\w2\\w3\\") << random;
    EXPECT_EQ(sink.report().failures.count, 1u) << random;
    EXPECT_EQ(sink.report().failures.files, 2u + 1) << random;
  }
  // Paths longer than one call takes: reached in pieces, in either order.
  for (const bool random : {false, true}) {
    fake_fs::reset();
    fs().limits = {8, 20, 3};
    fs().dirs = {"r"};
    const Plan deep{12, 1, "r/", 1, 0};  // r/w1\...\w1\f1: 41 characters
    make_plan(deep);
    TreeSink sink;
    walk_tree_jobs(deep, Operation::stat, sink, 1, {random, 3});
    EXPECT_EQ(sink.report().failures.count + sink.report().failures.files, 0u)
        << random << " " << sink.report().failures.first_path;
    EXPECT_EQ(sink.report().tally.found_directories + sink.report().tally.found_files, 13u)
        << random;
  }
}

// Renaming every leaf (or file) and back leaves the tree as planned; one left under its other
// name by a run that was killed is put back by the next, or removed by removal.
TEST_F(Tree, RenamingAndBackLeavesTheTreeAsPlanned) {
  for (const std::int32_t files : {0, 2}) {
    const Plan plan{2, 3, "r/", files, 10};
    fake_fs::reset();
    fs().dirs = {"r"};
    make_plan(plan);
    const auto before = std::make_pair(fs().dirs, fs().sizes);
    // A killed run left one renamed.
    const std::string left = files ? "r/w2/w3/f2" : "r/w2/w3";
    ASSERT_FALSE(fsys::rename_entry(0, left, left + ".r").error);
    TreeSink sink;
    walk_tree_jobs(plan, Operation::rename, sink, 1);
    EXPECT_EQ(sink.report().failures.count + sink.report().failures.files, 0u) << files;
    EXPECT_EQ((std::make_pair(fs().dirs, fs().sizes)), before) << files;
    // Two renames an entry, and the one put back.
    const std::uint64_t entries = files ? 9u * 2 : 9u;
    EXPECT_EQ(sink.report().meter[Op::rename].count, 2 * entries + 1) << files;
    // Removal takes one left renamed too.
    ASSERT_FALSE(fsys::rename_entry(0, left, left + ".r").error);
    TreeSink removal;
    walk_tree_jobs(plan, Operation::remove, removal, 1);
    EXPECT_EQ(removal.report().failures.count + removal.report().failures.files, 0u) << files;
    EXPECT_EQ(fs().dirs, (std::set<std::string>{"r"})) << files;
  }
  // One under its other name that can't be removed is reported by that name.
  const Plan plan{2, 3, "r/"};
  fake_fs::reset();
  fs().dirs = {"r"};
  make_plan(plan);
  ASSERT_FALSE(fsys::rename_entry(0, "r/w2/w3", "r/w2/w3.r").error);
  fs().dirs.insert("r/w2/w3.r/foreign");
  TreeSink removal;
  walk_tree_jobs(plan, Operation::remove, removal, 1);
  EXPECT_EQ(removal.report().failures.first_path, "r/w2\\w3.r\\");
}

// --jobs auto: with a slow call (a network round trip) more workers help and are chosen; with a
// quick one the first worker is done before a wider pool could show a gain.
TEST_F(Tree, AutoWidthGrowsWhereEachCallIsSlow) {
  const Plan plan{3, 12, "r/"};  // 1,884 directories
  const struct {
    unsigned delay_us, busy_us;  // a call's wait that others overlap; its time alone
    std::uint32_t least, most;
  } cases[] = {{300, 0, 2, max_jobs},  // a round trip to a server: overlapped
               {0, 300, 1, 2}};        // one call at a time: nothing to gain from width
  for (const auto& c : cases) {
    fake_fs::reset();
    fs().dirs = {"r"};
    fs().delay_us = c.delay_us;
    fs().busy_us = c.busy_us;
    TreeSink sink;
    walk_tree_jobs(plan, Operation::make, sink, auto_jobs);
    EXPECT_EQ(sink.report().failures.count, 0u);
    EXPECT_EQ(fs().dirs.size(), 1u + 12 + 144 + 1728);
    EXPECT_GE(sink.report().width, c.least) << c.delay_us << " " << c.busy_us;
    EXPECT_LE(sink.report().width, c.most) << c.delay_us << " " << c.busy_us;
  }
}

// A width given is a width used: every one of four workers takes subtrees of a slow tree, in
// each way of walking one; in random order the pieces shared are blocks of 4,096 entries, so a
// tree of two blocks keeps two workers busy.
TEST_F(Tree, EveryWorkerOfAFixedWidthWorks) {
  const struct {
    Plan plan;
    Operation op;
    Order order;
    std::size_t busy;
  } cases[] = {
      {{3, 8, "r/"}, Operation::make, {}, 4},        {{3, 8, "r/"}, Operation::check, {}, 4},
      {{3, 8, "r/"}, Operation::stat, {}, 4},        {{3, 8, "r/"}, Operation::remove, {}, 4},
      {{3, 17, "r/"}, Operation::make, {}, 4},  // 5,219 entries
      {{3, 17, "r/"}, Operation::stat, {true, 7}, 2}};
  fake_fs::reset();
  fs().dirs = {"r"};
  fs().delay_us = 300;
  for (const auto& c : cases) {
    TreeSink sink;
    walk_tree_jobs(c.plan, c.op, sink, 4, c.order);
    EXPECT_EQ(sink.report().failures.count, 0u) << static_cast<int>(c.op);
    std::size_t busy = 0;
    for (const WorkerTime& w : sink.report().workers) busy += w.items != 0;
    EXPECT_EQ(busy, c.busy) << static_cast<int>(c.op) << " random " << c.order.random;
  }
}

}  // namespace
