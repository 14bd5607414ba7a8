// Reading and checking the answers of the dialogue.
#include "app/answers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Answers, WholeSigned32BitIntegersOnly) {
  // A failing row also expects the value 0, so no partial number may leak out: "3abc" gives
  // not_integer and 0, not 3. The least value is written as -2147483647 - 1 because 2147483648
  // doesn't fit a 32-bit int before the minus is applied.
  const struct {
    const char* word;
    std::int32_t value;
    AnswerError error;
  } cases[] = {
      {"0", 0, AnswerError::none},
      {"7", 7, AnswerError::none},
      {"-3", -3, AnswerError::none},
      {"+5", 5, AnswerError::none},
      {"007", 7, AnswerError::none},
      {"2147483647", 2147483647, AnswerError::none},
      {"-2147483648", -2147483647 - 1, AnswerError::none},
      {"2147483648", 0, AnswerError::out_of_range},
      {"-2147483649", 0, AnswerError::out_of_range},
      {"99999999999", 0, AnswerError::out_of_range},
      {"3abc", 0, AnswerError::not_integer},
      {"x", 0, AnswerError::not_integer},
      {"-", 0, AnswerError::not_integer},
      {"+", 0, AnswerError::not_integer},
      {"--1", 0, AnswerError::not_integer},
      {"+-1", 0, AnswerError::not_integer},
      {"1.5", 0, AnswerError::not_integer},
      {"0x10", 0, AnswerError::not_integer},
      {"", 0, AnswerError::missing},
  };
  for (const auto& c : cases) {
    const IntAnswer a = parse_int(c.word);
    EXPECT_EQ(a.error, c.error) << c.word;
    EXPECT_EQ(a.value, c.value) << c.word;
  }
}

// Blank lines count as plain whitespace between words, and the last word may end with the input
// instead of a blank.
TEST(Answers, WordsAreWhitespaceDelimitedAcrossLines) {
  std::istringstream in("  2\t3\n\n  out/ rest");
  EXPECT_EQ(read_word(in), "2");
  EXPECT_EQ(read_word(in), "3");
  EXPECT_EQ(read_word(in), "out/");
  EXPECT_EQ(read_word(in), "rest");
  EXPECT_EQ(read_word(in), std::nullopt);
}

TEST(Answers, ALineAnswerIsTheRestOfItsLineOrTheNextThatIsNotBlank) {
  // The first read_line starts in the middle of a line, right after "3", and drops the blanks and
  // the carriage return around "my dir/". The second skips three blank lines and keeps the space
  // inside "My Files".
  std::istringstream in("2 3  my dir/ \t\r\n \n\t\n  D:\\My Files\\ \nlast");
  EXPECT_EQ(read_word(in), "2");
  EXPECT_EQ(read_word(in), "3");
  EXPECT_EQ(read_line(in), "my dir/");
  EXPECT_EQ(read_line(in), "D:\\My Files\\");
  EXPECT_EQ(read_line(in), "last");
  EXPECT_EQ(read_line(in), std::nullopt);
}

}  // namespace
