// Paths above the file-system layer, against its fake: where directories end, in UTF-8 and GBK.
#include "base/internal/paths.h"

#include <gtest/gtest.h>

#include "tests/support/fake_fs.h"

namespace {

TEST(Paths, DirectoryEndsSkipTheSecondByteOfATwoByteCharacter) {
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
    fake_fs::reset();
    fake_fs::state().gbk = c.gbk;
    EXPECT_EQ(fsys::directory_ends(c.path), c.ends) << c.path;
  }
}

}  // namespace
