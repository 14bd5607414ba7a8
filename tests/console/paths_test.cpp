// Directories (ensure_dir, wjcc) against the fake file-system layer that the tree engine's tests
// use too: the toolkit and the engine make directories the same way.
#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/fake_fs.h"

namespace {

using Calls = std::vector<std::string>;

class Paths : public ::testing::Test {
 protected:
  void SetUp() override { fake_fs::reset(); }
  static fake_fs::State& fs() { return fake_fs::state(); }
};

TEST_F(Paths, NewDirectoryUnderExistingParentCostsOneCall) {
  fs().dirs = {"out"};
  EXPECT_FALSE(ensure_dir("out\\w1\\"));
  EXPECT_EQ(fs().calls, Calls{"mkdir 0 out\\w1\\"});
  EXPECT_TRUE(fs().dirs.count("out/w1"));
}

TEST_F(Paths, MissingParentsAreCreatedTopDown) {
  fs().dirs = {"D:"};
  EXPECT_FALSE(ensure_dir("D:\\out\\w1\\"));
  EXPECT_EQ(fs().calls,
            (Calls{"mkdir 0 D:\\out\\w1\\", "mkdir 0 D:\\out\\", "mkdir 0 D:\\out\\w1\\"}));
  EXPECT_TRUE(fs().dirs.count("D:/out/w1"));
}

TEST_F(Paths, SlashAndBackslashBothSeparate) {
  EXPECT_FALSE(ensure_dir("a/b\\c"));
  EXPECT_TRUE(fs().dirs.count("a") && fs().dirs.count("a/b") && fs().dirs.count("a/b/c"));
}

TEST_F(Paths, TheSecondByteOfAGbkCharacterIsNoSeparator) {
  // 0x81 0x5C is one character in GBK (code page 936): "a乗b" is one name, never "a乗" and "b".
  fs().gbk = true;
  EXPECT_FALSE(ensure_dir("x\\a\x81\\b\\y"));
  EXPECT_EQ(fs().dirs, (std::set<std::string>{"x", "x/a\x81\\b", "x/a\x81\\b/y"}));
}

TEST_F(Paths, ExistingDirectoryIsLeftAlone) {
  fs().dirs = {"out"};
  EXPECT_FALSE(ensure_dir("out"));
  EXPECT_EQ(fs().calls.size(), 1u);
  EXPECT_EQ(fs().dirs.size(), 1u);
}

TEST_F(Paths, FailuresCarryTheSystemError) {
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"f", fake_fs::not_a_dir},        // a file stands where the directory must go
      {"f\\x\\y", fake_fs::not_a_dir},  // a file stands where a parent must go
      {"locked\\x", 13},                // the missing parent can't be made
      {"new\\x", 14},                   // the missing parent is made, the directory refused
  };
  for (const auto& c : cases) {
    fake_fs::reset();
    fs().files = {"f"};
    fs().refuse = {{"locked", 13}, {"new/x", 14}};
    EXPECT_EQ(ensure_dir(c.path).code, c.error) << c.path;
    EXPECT_FALSE(fs().dirs.count("f/x")) << c.path;
  }
}

TEST_F(Paths, EmptyDirectoryIsTheCurrentOne) {
  SystemError e{99};
  EXPECT_EQ(wjcc("", "name.txt", &e), "\\name.txt");
  EXPECT_FALSE(e);
  EXPECT_TRUE(fs().calls.empty());
}

TEST_F(Paths, WjccJoinsWithOneMoreBackslash) {
  fs().dirs = {"D:"};
  EXPECT_EQ(wjcc("D:\\out\\w1\\", "name.txt"), "D:\\out\\w1\\\\name.txt");
  EXPECT_TRUE(fs().dirs.count("D:/out") && fs().dirs.count("D:/out/w1"));
  EXPECT_EQ(wjcc("D:\\out", "name.txt"), "D:\\out\\name.txt");
}

}  // namespace
