// The toolkit on the real platform layer of this build, run on a real console or terminal (a
// pseudo-terminal; under wine, wine's console). Checks what can be read back portably.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>

#include "console/console.h"
#include "console/console_platform.h"

namespace {

TEST(PlatformLayer, QuickEditOffAndBackAgain) {
  const auto before = platform::input_mode();
  ASSERT_TRUE(before) << "standard input must be a console or terminal here";
  ycbj();
  const auto during = platform::input_mode();
  ASSERT_TRUE(during);
  EXPECT_EQ(*during, *before & ~platform::quick_edit_mode);
  restore_console();
  EXPECT_EQ(platform::input_mode(), before);
}

TEST(PlatformLayer, NoWindowIsRaised) {
  EXPECT_FALSE(SetWindowTopMost(nullptr, true, false));
  EXPECT_FALSE(SetWindowTopMost(reinterpret_cast<WindowHandle>(std::intptr_t{0x7777}), true, true));
}

TEST(PlatformLayer, LabelsAnswerWithoutAClick) {
  // No pointer has moved and no button is down: nothing is pressed, and every operation
  // returns at once instead of waiting for input.
  de(7);
  ycgb();
  ydgb(1, 1);
  ydgb_zj_sc(2, "centred");
  ydgb_zj(3, 4);
  EXPECT_FALSE(pdbj(4, 1, 1, 5, 10, "plain"));
  EXPECT_FALSE(pddj_zj(5, 11, "centred"));
  EXPECT_FALSE(pddj_zj_kh(6, 14, "bracketed", "<", ">"));
  EXPECT_FALSE(pddj_kh(7, 1, 12, "framed", "", ""));
  EXPECT_FALSE(ax(1));
  EXPECT_EQ(ax('Q'), axj('Q'));
  const Pair size = GetActiveWindowSize();
  EXPECT_GE(size.first, 0);
  EXPECT_GE(size.second, 0);
  const Pair span = ydgb_zj_hl("abcd");
  EXPECT_EQ(span.second - span.first, 4);
  restore_console();
  std::cout << "\n";
}

}  // namespace
