// Console set-up (biaoti, de, cd) against the fake platform layer.
#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/console/fake_console.h"

namespace {

using fake::Calls;

class Setup : public fake::ConsoleTest {};

TEST_F(Setup, CallsReachTheConsole) {
  biaoti(50, 25, "title");
  de(15);
  de(0x1000F);  // only the low 16 bits count
  cd(-5);       // a negative wait is no wait
  EXPECT_EQ(fs().console,
            (Calls{"size 50x25", "title title", "attr 15", "attr 15", "sleep 0", "clear"}));
}

}  // namespace
