// Putting values into messages.
#include "base/message.h"

#include <gtest/gtest.h>

namespace {

// Runs message() over a table: %N takes the N-th value, counted from 1, in whatever order the text
// names them; a number past the last value leaves nothing, and a % without a digit stays.
TEST(Message, PlaceholdersAreReplacedOnceInAnyOrder) {
  const struct {
    const char* text;
    std::initializer_list<std::string_view> values;
    const char* expected;
  } cases[] = {
      {"a %1 b %2 c", {"x", "y"}, "a x b y c"},
      {"%2%1", {"x", "y"}, "yx"},
      {"50% done, %1%", {"7"}, "50% done, 7%"},
      {"%1", {"%2"}, "%2"},  // a value is not scanned again
      {"%3 missing", {"x"}, " missing"},
      {"trailing %", {}, "trailing %"},
      {"no placeholders", {"x"}, "no placeholders"},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.text, c.values), c.expected) << c.text;
}

}  // namespace
