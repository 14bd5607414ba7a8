// The built-in self-test.
#include <gtest/gtest.h>

#include "base/message.h"
#include "cipher/cipher_texts.h"
#include "cipher/jami.h"

namespace {

std::string expected_self_test() {
  std::string s = std::string(jami_text::test_header) + "\n";
  for (const Text& line : jami_text::test_lines) s += message(line, {jami_text::passed}) + "\n";
  return s;
}

TEST(SelfTest, SevenLinesAllPassed) {
  ::testing::internal::CaptureStdout();
  const bool first = jami::test();
  // The second run must print the same again, so nothing left by the first may change it.
  const bool second = jami::test();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(out, expected_self_test() + expected_self_test());
}

}  // namespace
