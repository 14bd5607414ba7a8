// Key and button state (axj, ax) against the fake platform layer.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "tests/console/fake_console.h"

namespace {

class Keys : public fake::ConsoleTest {};

TEST_F(Keys, DownOnlyWithTheDownBit) {
  const struct {
    std::int16_t state;
    bool down;
  } cases[] = {{0, false}, {1, false}, {-32768, true}, {-32767, true}, {0x7FFF, false}};
  for (const auto& c : cases) {
    fs().keys['Q'] = c.state;
    EXPECT_EQ(axj('Q'), c.down) << c.state;
    EXPECT_EQ(ax('Q'), c.down) << c.state;
  }
  fs().keys[1] = -32768;
  EXPECT_TRUE(ax(0x100000001LL));  // the system takes the low 32 bits of the code
}

}  // namespace
