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

TEST_F(Keys, APressIsSeenOnceAndAHeldKeyAlways) {
  // Each step: whether the key is down now and whether it went down since the last look,
  // and what axj answers.
  const struct {
    const char* what;
    struct Step {
      bool down, pressed_since, result;
    } steps[3];
  } cases[] = {
      {"pressed and released between two looks", {{false, true, true}, {false, false, false}}},
      {"held over three looks", {{true, true, true}, {true, false, true}, {true, false, true}}},
      {"held, then released: nothing more", {{true, true, true}, {false, false, false}}},
      {"pressed again after a look", {{false, true, true}, {false, true, true}}},
  };
  for (const auto& c : cases) {
    fake::reset();
    for (const auto& step : c.steps) {
      fs().keys['Q'] = step.down ? std::int16_t(-32768) : std::int16_t(0);
      if (step.pressed_since) fs().presses.insert('Q');
      EXPECT_EQ(axj('Q'), step.result) << c.what;
    }
  }
  fs().presses.insert(1);
  EXPECT_TRUE(ax(0x100000001LL));  // the press memory takes the low 32 bits too
}

}  // namespace
