// The escape sequences that stand for the console calls in a terminal.
#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

// Compares the text built for colours, titles, resizing and cursor moves with exact escape
// sequences; nothing is written to a terminal.
TEST(TerminalOutput, SgrSwapsRedAndBlueAndKeepsBackground) {
  // 0x1E splits into foreground 14, bright yellow (93), and background 1, blue (44).
  const std::pair<std::uint16_t, const char*> cases[] = {
      {7, "\x1b[0;37;40m"},          {15, "\x1b[0;97;40m"},   {1, "\x1b[0;34;40m"},
      {4, "\x1b[0;31;40m"},          {12, "\x1b[0;91;40m"},   {9, "\x1b[0;94;40m"},
      {240, "\x1b[0;30;107m"},       {160, "\x1b[0;30;102m"}, {0x1E, "\x1b[0;93;44m"},
      {0xC007, "\x1b[0;37;40;7;4m"},
  };
  for (const auto& [attribute, expected] : cases)
    EXPECT_EQ(term::sgr(attribute), expected) << attribute;
}

TEST(TerminalOutput, TitleCannotEndItsSequence) {
  // BEL ends the title sequence, so the one inside the text must go, as must ESC, newline and DEL.
  EXPECT_EQ(term::title("a\x07\x1b]0;b\n\x7f"), "\x1b]0;a]0;b\x07");
  EXPECT_EQ(term::title("x\xc2\x9c"
                        "y\xc2\xa0"),
            "\x1b]0;xy\xc2\xa0\x07");
}

TEST(TerminalOutput, NumbersInSequences) {
  EXPECT_EQ(term::resize(25, 50), "\x1b[8;25;50t");
  EXPECT_EQ(term::move_cursor(3, 9), "\x1b[3;9H");
}

}  // namespace
