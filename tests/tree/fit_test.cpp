// Which trees are refused before anything is made, against the fake file-system layer: the
// judgement, as values (the program words them: tests/app/refusals_test.cpp).
#include "tree/fit.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/fake_fs.h"

namespace {

// No refusal: the tree is made.
constexpr std::nullopt_t none = std::nullopt;

// Each case describes a volume and what already stands on it, then compares the judgement of one
// plan with the expected one. Bounds are tried from both sides: on ext4, two levels of 9 children
// need 9 + 81 = 90 of the 100 free inodes, and 10 children need 110.
TEST(Fit, RefusesOnlyWhatCannotBe) {
  fsys::Capacity ext4;  // counts inodes
  ext4.free_inodes = 100;
  ext4.total_inodes = 1000;
  // Space is ample here, so that inodes alone decide: 110 directories of 4096 bytes take under
  // half a megabyte of this gigabyte.
  ext4.free_bytes = 1 << 30;
  ext4.total_bytes = 1ull << 40;
  ext4.unit = 4096;
  fsys::Capacity btrfs;  // counts none: judged by space, a unit a directory
  // The 4095 bytes over are one short of another unit: 100 directories fit, and 101 would take
  // 413696 bytes where 413695 are free.
  btrfs.free_bytes = 100 * 4096 + 4095;
  btrfs.total_bytes = 1000 * 4096;
  btrfs.unit = 4096;
  fsys::Capacity ntfs = btrfs;  // and a fixed number of files a volume holds
  // 2^50 bytes make 2^38 units of 4096, well above the file limit of 2^32 - 1, so the file limit
  // is the bound a refusal has to report.
  ntfs.total_bytes = 1ull << 50;
  ntfs.free_bytes = 1ull << 50;
  ntfs.file_limit = 4294967295u;
  fsys::Capacity tight = ext4;
  // Four leaves of two files take 12 of the 100 free inodes, so only the bytes of the files can
  // decide these cases.
  tight.free_bytes = 8 * 4096;
  fsys::Capacity tighter = tight;
  tighter.free_bytes = tight.free_bytes - 1;
  const struct {
    const char* what;
    std::int32_t levels, children;
    const char* root;
    fsys::Capacity capacity;
    // Normalised names. A root ending in a separator counts as begun once it exists itself; a
    // glued one, once its first child does (tw1 for t).
    std::set<std::string> dirs;         // what exists already
    std::optional<Refusal::Kind> kind;  // none: made
    // `needed` is in bytes where free space or a file's size decides, and 0 in the cases about
    // inodes, whole volumes and file limits. Neither value is compared when no refusal is
    // expected.
    std::uint64_t needed, limit;
    std::int32_t files = 0;  // a leaf's, of 4096 bytes each
    std::uint64_t file_size = 4096;
  } cases[] = {
      {"fits the free inodes", 2, 9, "t\\", ext4, {}, none, 0, 0},
      {"more than the free inodes",
       2,
       10,
       "t\\",
       ext4,
       {},
       Refusal::too_many_for_free_inodes,
       0,
       100},
      {"a rerun is not judged by what is free", 2, 10, "t\\", ext4, {"t"}, none, 0, 0},
      {"a rerun of a glued root", 1, 110, "t", ext4, {"tw1"}, none, 0, 0},
      {"the first run of a glued root",
       1,
       110,
       "t",
       ext4,
       {"t"},
       Refusal::too_many_for_free_inodes,
       0,
       100},
      {"more than the file system's inodes, begun or not",
       3,
       10,
       "t\\",
       ext4,
       {"t"},
       Refusal::beyond_file_system,
       0,
       1000},
      {"fits the free space", 1, 100, "t\\", btrfs, {}, none, 0, 0},
      {"more than the free space",
       1,
       101,
       "t\\",
       btrfs,
       {},
       Refusal::too_little_space,
       4096,
       413695},
      {"more than the whole space",
       1,
       1001,
       "t\\",
       btrfs,
       {"t"},
       Refusal::beyond_file_system,
       0,
       1000},
      {"more files than a volume holds",
       64,
       2,
       "t\\",
       ntfs,
       {"t"},
       Refusal::beyond_file_system,
       0,
       4294967295u},
      {"nothing to make", 3, 0, "t\\", ext4, {}, none, 0, 0},
      // Eight files of one unit each: 32768 bytes, against as much free space and one byte less.
      {"files that take the free space exactly", 1, 4, "t\\", tight, {}, none, 0, 0, 2},
      {"files that take one byte more than is free",
       1,
       4,
       "t\\",
       tighter,
       {},
       Refusal::too_little_free_space,
       32768,
       32767,
       2},
      // The fake's file system takes files of 2^40 bytes at most.
      {"a file as large as the file system takes",
       1,
       1,
       "t\\",
       ntfs,
       {},
       none,
       0,
       0,
       1,
       std::uint64_t{1} << 40},
      {"a file larger than the file system takes",
       1,
       1,
       "t\\",
       ntfs,
       {},
       Refusal::file_too_large,
       (std::uint64_t{1} << 40) + 1,
       std::uint64_t{1} << 40,
       1,
       (std::uint64_t{1} << 40) + 1},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fake_fs::state().capacity = c.capacity;
    fake_fs::state().largest_file = std::uint64_t{1} << 40;
    fake_fs::state().dirs = c.dirs;
    Plan plan{c.levels, c.children, c.root, c.files, c.file_size};
    plan.sparse = c.file_size > 4096;
    const Fit fit = judge(plan, measure(plan));
    if (!c.kind) {
      EXPECT_FALSE(fit.refusal) << c.what;
      continue;
    }
    // ASSERT, not EXPECT: the lines below dereference the refusal, which must not be empty.
    ASSERT_TRUE(fit.refusal) << c.what;
    EXPECT_EQ(fit.refusal->kind, *c.kind) << c.what;
    EXPECT_EQ(fit.refusal->needed, c.needed) << c.what;
    EXPECT_EQ(fit.refusal->limit, c.limit) << c.what;
  }
}

// The limit is inclusive and a separator at the end is not counted: a path of 31 characters passes
// at 31 and is refused at 30. With no levels the root itself is the deepest path.
TEST(Fit, PathsLongerThanTheSystemAddressesAreRefused) {
  const struct {
    std::int32_t levels, children;
    const char* root;
    std::uint64_t limit;
    bool refused;
    std::uint64_t deepest;
  } cases[] = {
      {10, 1, "t\\", 31, false, 31},  // t\w1\...\w1: 2 + 30 - 1 characters
      {10, 1, "t\\", 30, true, 31},
      {0, 1, "root", 4, false, 4},
      {0, 1, "roots", 4, true, 5},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fake_fs::state().path_limit = c.limit;
    const Plan plan{c.levels, c.children, c.root};
    const Fit fit = judge(plan, measure(plan));
    EXPECT_EQ(fit.deepest, c.deepest) << c.root << c.limit;
    EXPECT_EQ(fit.refusal.has_value(), c.refused) << c.root << c.limit;
    // Looks at the result, not the expectation, so a missing refusal fails above without being
    // dereferenced here.
    if (fit.refusal) {
      EXPECT_EQ(fit.refusal->kind, Refusal::path_too_long);
      EXPECT_EQ(fit.refusal->needed, c.deepest);
      EXPECT_EQ(fit.refusal->limit, c.limit);
    }
  }
}

}  // namespace
