// The toolkit's portable logic, against the fake platform layer.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "console/terminal.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// Resets the fake platform before a test, so that directories, errors and the log of calls start
// fresh. The tests set up the fake's state, call the toolkit, then compare its results and the
// logged calls in order. The number and terminal sequence tests need no fake and are plain tests.
class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  fake::State& fs() { return fake::state(); }
};

TEST(InStr, Table) {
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
  // The smallest value is the hard row: its magnitude does not fit in int64_t, so it can't simply
  // be negated and printed as a positive number.
  for (const auto& [n, expected] : cases) EXPECT_EQ(in_str(n), expected) << n;
}

TEST_F(Toolkit, NewDirectoryUnderExistingParentCostsOneCall) {
  fs().dirs = {"out"};
  EXPECT_FALSE(ensure_dir("out\\w1\\"));
  // The full path is tried first, without asking about the parent. The log keeps the path as it
  // was passed, while the fake's set holds it with forward slashes and no trailing one.
  EXPECT_EQ(fs().mkdir_calls, Calls{"out\\w1\\"});
  EXPECT_TRUE(fs().dirs.count("out/w1"));
}

TEST_F(Toolkit, MissingParentsAreCreatedTopDown) {
  fs().dirs = {"D:"};
  EXPECT_FALSE(ensure_dir("D:\\out\\w1\\"));
  EXPECT_EQ(fs().mkdir_calls, (Calls{"D:\\out\\w1\\", "D:\\out\\", "D:\\out\\w1\\"}));
  EXPECT_TRUE(fs().dirs.count("D:/out/w1"));
}

TEST_F(Toolkit, SlashAndBackslashBothSeparate) {
  EXPECT_FALSE(ensure_dir("a/b\\c"));
  EXPECT_TRUE(fs().dirs.count("a") && fs().dirs.count("a/b") && fs().dirs.count("a/b/c"));
}

TEST_F(Toolkit, ExistingDirectoryIsLeftAlone) {
  fs().dirs = {"out"};
  EXPECT_FALSE(ensure_dir("out"));
  // The one call finds the directory there already, and that counts as success.
  EXPECT_EQ(fs().mkdir_calls.size(), 1u);
  EXPECT_EQ(fs().dirs.size(), 1u);
}

TEST_F(Toolkit, FailuresCarryTheSystemError) {
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"f", fake::exists_not_dir},   // a file stands where the directory must go
      {"f\\x\\y", fake::not_a_dir},  // a file stands where a parent must go
      {"locked\\x", 13},             // the parent can't be made
  };
  for (const auto& c : cases) {
    // Without a fresh fake, directories made for one row could change the outcome of the next.
    fake::reset();
    fs().files = {"f"};
    fs().refuse = {{"locked", 13}};
    EXPECT_EQ(ensure_dir(c.path).code, c.error) << c.path;
    EXPECT_FALSE(fs().dirs.count("f/x")) << c.path;
  }
}

TEST_F(Toolkit, EmptyDirectoryIsTheCurrentOne) {
  // Starts as an error, so the check below shows that success clears it.
  SystemError e{99};
  EXPECT_EQ(wjcc("", "name.txt", &e), "\\name.txt");
  EXPECT_FALSE(e);
  EXPECT_TRUE(fs().mkdir_calls.empty());
}

TEST_F(Toolkit, WjccJoinsWithOneMoreBackslash) {
  fs().dirs = {"D:"};
  // The joining backslash is added even after a trailing one, hence the doubled separator in the
  // result.
  EXPECT_EQ(wjcc("D:\\out\\w1\\", "name.txt"), "D:\\out\\w1\\\\name.txt");
  EXPECT_TRUE(fs().dirs.count("D:/out") && fs().dirs.count("D:/out/w1"));
  EXPECT_EQ(wjcc("D:\\out", "name.txt"), "D:\\out\\name.txt");
}

TEST_F(Toolkit, FreeInodesAskTheNearestExistingAncestor) {
  fs().dirs = {"a"};
  fs().inodes = 42;
  EXPECT_EQ(free_inodes_for("a\\b\\c\\"), std::optional<std::uint64_t>(42));
  EXPECT_EQ(free_inodes_for("x\\y"), std::optional<std::uint64_t>(42));  // asks "."
  fs().inodes.reset();
  EXPECT_EQ(free_inodes_for("a"), std::nullopt);
}

TEST_F(Toolkit, SetupCallsReachTheConsole) {
  biaoti(50, 25, "title");
  de(15);
  // 0x1000F & 0xFFFF = 15, so the log shows the same attribute twice.
  de(0x1000F);  // only the low 16 bits count
  cd(-5);       // a negative wait is no wait
  EXPECT_EQ(fs().console,
            (Calls{"size 50x25", "title title", "attr 15", "attr 15", "sleep 0", "clear"}));
}

TEST(Terminal, SgrSwapsRedAndBlueAndKeepsBackground) {
  // Console colours have blue in bit 0 and red in bit 2, the SGR codes the other way round: 1
  // becomes 34 and 4 becomes 31. Bit 3 of a nibble moves to the bright codes, so 0x1E is bright
  // yellow (93) on blue (44). The two top bits of 0xC007 add 7 and 4, reverse and underline.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {7, "\x1b[0;37;40m"},          {15, "\x1b[0;97;40m"},   {1, "\x1b[0;34;40m"},
      {4, "\x1b[0;31;40m"},          {12, "\x1b[0;91;40m"},   {9, "\x1b[0;94;40m"},
      {240, "\x1b[0;30;107m"},       {160, "\x1b[0;30;102m"}, {0x1E, "\x1b[0;93;44m"},
      {0xC007, "\x1b[0;37;40;7;4m"},
  };
  for (const auto& [attribute, expected] : cases)
    EXPECT_EQ(term::sgr(attribute), expected) << attribute;
}

TEST(Terminal, TitleCannotEndItsSequence) {
  // BEL or ESC inside the title would end the sequence early and let the rest act as commands.
  // Without its control characters the rest is plain text.
  EXPECT_EQ(term::title("a\x07\x1b]0;b\n\x7f"), "\x1b]0;a]0;b\x07");
  // C2 9C is U+009C, the one-character string terminator, and is dropped whole. C2 A0 is a
  // printable space just above that control range, and stays.
  EXPECT_EQ(term::title("x\xc2\x9c"
                        "y\xc2\xa0"),
            "\x1b]0;xy\xc2\xa0\x07");
  EXPECT_EQ(term::resize(25, 50), "\x1b[8;25;50t");
}

}  // namespace
