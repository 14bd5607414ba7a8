// The columns that UTF-8 text takes in a terminal.
#include "console/display_width.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

namespace {

TEST(DisplayWidth, CountsColumns) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xe6\x96\x87\xe4\xbb\xb6", 4},  // 文件: two wide characters, as their four GBK bytes
      {"e\xcc\x81", 1},                 // e and a combining acute accent
      {"\xf0\x9f\x98\x80", 2},          // an emoji
      {"\xc3\xa9", 1},                  // é
      {"\xff\xfe", 2},                  // malformed bytes: one column each
      {"\xe0\x80\x80", 3},              // an overlong form is malformed
      {"\xed\xa0\x80", 3},              // so is a surrogate
      {"\xe6\x96", 2},                  // and a character cut short
      {"a\tb", 2},                      // controls take no column
  };
  for (const auto& [text, width] : cases)
    EXPECT_EQ(term::display_width(text), width) << testing::PrintToString(std::string(text));
}

}  // namespace
