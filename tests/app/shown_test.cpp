// Answers and paths cut for messages, in either encoding.
#include "app/shown.h"

#include <gtest/gtest.h>

#include "app/wtree_texts.h"

namespace {

using fsys::Encoding;

// The mark is added on top of the limit: nine letters cut at 8 give eight letters and then this.
const std::string cut(text::ellipsis);

// Repeats whole strings, so three copies of the UTF-8 sample are nine bytes but three characters
// against a limit.
std::string times(int n, const std::string& s) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// An escape is kept whole or dropped: six letters and a four-character escape make 10, over 8, so
// only the six remain. In GBK a backslash after \x81 belongs to that character, so no cut may fall
// between them.
TEST(Shown, AtMostSoManyCharactersAndNeverHalfOfOne) {
  const std::string zhong_utf8 = "\xE4\xB8\xAD", zhong_gbk = "\xD6\xD0";
  const struct {
    const char* what;
    std::string text;
    Encoding encoding;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"short", "out/", Encoding::utf8, 64, "out/"},
      {"exactly the limit", times(8, "a"), Encoding::utf8, 8, times(8, "a")},
      {"one more", times(9, "a"), Encoding::utf8, 8, times(8, "a") + cut},
      {"control bytes escaped", "a\x1b[2Jb\x7f", Encoding::utf8, 64, "a\\x1B[2Jb\\x7F"},
      {"an escape counts its four", "abcdef\x01z", Encoding::utf8, 8, "abcdef" + cut},
      {"UTF-8 counts characters", times(3, zhong_utf8) + "ab", Encoding::utf8, 4,
       times(3, zhong_utf8) + "a" + cut},
      {"GBK counts characters", times(3, zhong_gbk) + "ab", Encoding::gbk, 4,
       times(3, zhong_gbk) + "a" + cut},
      {"GBK with a separator for its second byte", "\x81\\\x81\\x", Encoding::gbk, 2,
       "\x81\\\x81\\" + cut},
      {"broken UTF-8 is a byte a character", "\xE4\xB8xyz", Encoding::utf8, 3, "\xE4\xB8x" + cut},
      {"a lead byte at the very end", "ab\xD6", Encoding::gbk, 3, "ab\xD6"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown_start(c.text, c.encoding, c.limit), c.shown) << c.what;
}

// Each end gets half the limit: 6 of ten letters leaves three and three. With \x1b third, the
// front half has one place left, too few for its four-character escape, so only "ab" stays there.
TEST(Shown, PathsKeepBothEnds) {
  // The literal holding \x1b is split because the hex escape would otherwise take in the letters c
  // to f after it.
  const struct {
    std::string path;
    Encoding encoding;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"short\\w1\\", Encoding::utf8, 64, "short\\w1\\"},
      {"abcdefghij", Encoding::utf8, 6, "abc" + cut + "hij"},
      {"\xD6\xD0\xD6\xD0\xD6\xD0xyzw", Encoding::gbk, 4, "\xD6\xD0\xD6\xD0" + cut + "zw"},
      {"ab\x1b"
       "cdefg",
       Encoding::utf8, 6, "ab" + cut + "efg"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_path(c.path, c.encoding, c.limit), c.shown) << c.path;
}

}  // namespace
