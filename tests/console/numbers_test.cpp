// Decimal text of numbers (in_str).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "console/console.h"

namespace {

// Checks in_str at zero, at one to three digits with either sign, and at both ends of the 64-bit
// range, where the minimum has no positive counterpart to negate.
TEST(Numbers, InStr) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {105, "105"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {-1, "-1"},
      {-105, "-105"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& [n, expected] : cases) EXPECT_EQ(in_str(n), expected) << n;
}

}  // namespace
