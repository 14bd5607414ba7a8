// Values put into messages.
#include "cipher/fill.h"

#include <gtest/gtest.h>

namespace {

using jami_detail::fill;

// Only a listed name directly between braces is replaced; unknown names, unclosed braces and empty
// pairs stay as written. In "{{path}}" the inner pair is used and the outer one remains.
TEST(Fill, PutsEachValueWhereItsNameStands) {
  const struct {
    const char* message;
    std::string want;
  } cases[] = {
      {"no values", "no values"},
      {"", ""},
      {"{path}", "a/b"},
      {"open {path}: {reason}", "open a/b: gone"},
      {"{reason} before {path}, {path} twice", "gone before a/b, a/b twice"},
      {"{unknown} {path", "{unknown} {path"},
      {"{{path}}", "{a/b}"},
      {"{}{path}{", "{}a/b{"},
      {"\xCE\xDE\xB7\xA8: {path}", "\xCE\xDE\xB7\xA8: a/b"},  // GBK bytes pass unchanged
  };
  for (const auto& c : cases)
    EXPECT_EQ(fill(c.message, {{"path", "a/b"}, {"reason", "gone"}}), c.want) << c.message;
}

// Filling is a single pass: a value that looks like a placeholder stays literal, even one naming
// itself.
TEST(Fill, ValuesAreNotReadAgain) {
  EXPECT_EQ(fill("{path}: {reason}", {{"path", "{reason}"}, {"reason", "x"}}), "{reason}: x");
  EXPECT_EQ(fill("{path}", {{"path", "{path}"}}), "{path}");
}

}  // namespace
