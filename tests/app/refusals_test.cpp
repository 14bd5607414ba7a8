// What the program says of a tree the engine refuses: each kind of refusal in its own words,
// with the tree's counts ("至少" where they pass 64 bits).
#include "app/refusals.h"

#include <gtest/gtest.h>

namespace {

TEST(Refusals, EachKindInItsOwnWords) {
  TreeSize dirs;
  dirs.directories = 110;
  // A copy of the 110 directories with 400 files added, so the same inode refusal can be checked
  // in both wordings: directories alone, and directories with files.
  TreeSize with_files = dirs;
  with_files.files = 400;
  TreeSize huge;
  huge.directories = UINT64_MAX;
  // The flag, set with the largest 64-bit count, is what the "至少" before the number stands for.
  huge.saturated = true;
  const struct {
    // The kind, then what is needed, then what there is: 31 characters against 30. Where the first
    // number is 0, the text takes the needed count from the size instead, such as 110 directories
    // against 100 free inodes.
    Refusal refusal;
    TreeSize size;
    std::string text;
  } cases[] = {
      {{Refusal::path_too_long, 31, 30},
       dirs,
       "错误：路径过长：最深的目录路径有 31 个字符，超过系统能处理的上限 30 个字符"},
      {{Refusal::too_many_for_free_inodes, 0, 100},
       dirs,
       "错误：目录过多：需要创建 110 个目录，但文件系统只剩 100 个可用的索引节点"},
      {{Refusal::too_many_for_free_inodes, 0, 100},
       with_files,
       "错误：目录和文件过多：需要创建 110 个目录和 400 个文件，但文件系统只剩 100 "
       "个可用的索引节点"},
      {{Refusal::beyond_file_system, 0, 4294967295u},
       huge,
       "错误：目录过多：需要创建 至少 18446744073709551615 个目录，但这个文件系统最多只能容纳 "
       "4294967295 个"},
      {{Refusal::too_little_space, 4096, 413695},
       dirs,
       "错误：空间不足：需要创建 110 个目录，每个目录至少占用 4096 字节，但文件系统只剩 413695 "
       "字节"},
      {{Refusal::too_little_free_space, 32768, 32767},
       with_files,
       "错误：空间不足：这棵树至少占用 32768 字节，但文件系统只剩 32767 字节"},
      {{Refusal::file_too_large, 1099511627777, 1099511627776},
       with_files,
       "错误：文件过大：每个文件 1099511627777 字节，但这个文件系统的单个文件最多只能有 "
       "1099511627776 字节"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_text(c.refusal, c.size), c.text);
}

}  // namespace
