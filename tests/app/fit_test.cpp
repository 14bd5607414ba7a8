// Which trees are refused before anything is made, against the fake file-system layer, and
// what the program says of them.
#include "tree/fit.h"

#include <gtest/gtest.h>

#include "app/refusals.h"
#include "tests/support/fake_fs.h"

namespace {

// The line that refuses the tree of `plan`, or nothing.
std::optional<std::string> refusal(const Plan& plan, const TreeSize& size) {
  const Fit fit = judge(plan, size);
  if (!fit.refusal) return std::nullopt;
  return refusal_text(*fit.refusal, size);
}

TEST(Fit, RefusesOnlyWhatCannotBe) {
  fsys::Capacity ext4;  // counts inodes
  ext4.free_inodes = 100;
  ext4.total_inodes = 1000;
  ext4.free_bytes = 1 << 30;
  ext4.total_bytes = 1ull << 40;
  ext4.unit = 4096;
  fsys::Capacity btrfs;  // counts none: judged by space, a unit a directory
  btrfs.free_bytes = 100 * 4096 + 4095;
  btrfs.total_bytes = 1000 * 4096;
  btrfs.unit = 4096;
  fsys::Capacity ntfs = btrfs;  // and a fixed number of files a volume holds
  ntfs.total_bytes = 1ull << 50;
  ntfs.free_bytes = 1ull << 50;
  ntfs.file_limit = 4294967295u;
  fsys::Capacity tight = ext4;
  tight.free_bytes = 8 * 4096;
  fsys::Capacity tighter = tight;
  tighter.free_bytes = tight.free_bytes - 1;
  const std::string many = "错误：目录过多：需要创建 ";
  const struct {
    const char* what;
    std::int32_t levels, children;
    const char* root;
    fsys::Capacity capacity;
    std::set<std::string> dirs;  // what exists already
    std::string refusal;         // empty: made
    std::int32_t files = 0;      // a leaf's, of 4096 bytes each
  } cases[] = {
      {"fits the free inodes", 2, 9, "t\\", ext4, {}, ""},
      {"more than the free inodes",
       2,
       10,
       "t\\",
       ext4,
       {},
       many + "110 个目录，但文件系统只剩 100 个可用的索引节点"},
      {"a rerun is not judged by what is free", 2, 10, "t\\", ext4, {"t"}, ""},
      {"a rerun of a glued root", 1, 110, "t", ext4, {"tw1"}, ""},
      {"the first run of a glued root",
       1,
       110,
       "t",
       ext4,
       {"t"},
       many + "110 个目录，但文件系统只剩 100 个可用的索引节点"},
      {"more than the file system's inodes, begun or not",
       3,
       10,
       "t\\",
       ext4,
       {"t"},
       many + "1110 个目录，但这个文件系统最多只能容纳 1000 个"},
      {"fits the free space", 1, 100, "t\\", btrfs, {}, ""},
      {"more than the free space",
       1,
       101,
       "t\\",
       btrfs,
       {},
       "错误：空间不足：需要创建 101 个目录，每个目录至少占用 4096 字节，但文件系统只剩 413695 "
       "字节"},
      {"more than the whole space",
       1,
       1001,
       "t\\",
       btrfs,
       {"t"},
       many + "1001 个目录，但这个文件系统最多只能容纳 1000 个"},
      {"more files than a volume holds",
       64,
       2,
       "t\\",
       ntfs,
       {"t"},
       many + "至少 18446744073709551615 个目录，但这个文件系统最多只能容纳 4294967295 个"},
      {"nothing to make", 3, 0, "t\\", ext4, {}, ""},
      // Eight files of one unit each: 32768 bytes, against as much free space and one byte less.
      {"files that take the free space exactly", 1, 4, "t\\", tight, {}, "", 2},
      {"files that take one byte more than is free",
       1,
       4,
       "t\\",
       tighter,
       {},
       "错误：空间不足：这棵树至少占用 32768 字节，但文件系统只剩 32767 字节",
       2},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fake_fs::state().capacity = c.capacity;
    fake_fs::state().dirs = c.dirs;
    const Plan plan{c.levels, c.children, c.root, c.files, 4096};
    EXPECT_EQ(refusal(plan, measure(plan)).value_or(""), c.refusal) << c.what;
  }
}

TEST(Fit, PathsLongerThanTheSystemAddressesAreRefused) {
  const struct {
    std::int32_t levels, children;
    const char* root;
    std::uint64_t limit;
    std::string refusal;
  } cases[] = {
      {10, 1, "t\\", 31, ""},  // t\w1\...\w1: 2 + 30 - 1 characters
      {10, 1, "t\\", 30,
       "错误：路径过长：最深的目录路径有 31 个字符，超过系统能处理的上限 30 个字符"},
      {0, 1, "root", 4, ""},
      {0, 1, "roots", 4,
       "错误：路径过长：最深的目录路径有 5 个字符，超过系统能处理的上限 4 个字符"},
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fake_fs::state().path_limit = c.limit;
    const Plan plan{c.levels, c.children, c.root};
    EXPECT_EQ(refusal(plan, measure(plan)).value_or(""), c.refusal) << c.root << c.limit;
  }
}

}  // namespace
