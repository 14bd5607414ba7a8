// Palettes (djde1/djde2, pzde1/pzde2) against the fake platform layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "tests/console/fake_console.h"

namespace {

using fake::Calls;

// Runs the two forms of each palette over the same indices: djde1 and pzde1 return an attribute,
// djde2 and pzde2 send it to the console, and both must agree with one table.
class Palettes : public fake::ConsoleTest {};

TEST_F(Palettes, QueryAndSettingFormsAgree) {
  const std::int32_t eight[] = {7, 7, 7, 7, 7, 15, 2, 10, 3, 11, 9, 14, 12, 7, 7, 7};
  const std::int32_t five[] = {7, 7, 7, 7, 15, 10, 11, 14, 4, 7, 7, 7, 7, 7, 7, 7};
  // Index -3 reads element 0 and index 12 reads element 15, so both tables include out-of-range
  // neighbours, which give 7.
  for (std::int32_t index = -3; index <= 12; ++index) {
    EXPECT_EQ(djde1(index), eight[index + 3]) << index;
    EXPECT_EQ(pzde1(index), five[index + 3]) << index;
    fs().console.clear();
    djde2(index);
    pzde2(index);
    EXPECT_EQ(fs().console, (Calls{"attr " + std::to_string(eight[index + 3]),
                                   "attr " + std::to_string(five[index + 3])}))
        << index;
  }
  EXPECT_EQ(djde1(-5), 7);
  EXPECT_EQ(djde1(INT32_MIN), 7);
  EXPECT_EQ(pzde1(INT32_MAX), 7);
}

}  // namespace
