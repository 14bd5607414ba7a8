// The dialogue end to end against the fake platform layer: what it writes, what it makes, and
// when it refuses or stops. The Windows build compiles this file's texts to GBK, as the
// program's, so it includes nothing whose own literals GBK can't encode.
#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/system_error.h"
#include "tests/support/fake_platform.h"

namespace {

const std::string questions =
    "请输入你想要堆叠的层数\n>>请输入你想要输出的文件的数量\n>>请输入你想要输出的位置\n>>";

class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  fake::State& fs() { return fake::state(); }

  struct Run {
    int status;
    std::string out, err;
  };
  Run run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = dialogue(in, out, err);
    return {status, out.str(), err.str()};
  }
};

TEST_F(Dialogue, WorkedExample) {
  fs().dirs = {"D:"};
  const Run r = run("2 3 D:\\out\\\n");
  EXPECT_EQ(r.status, exit_success);
  EXPECT_EQ(r.out, questions + "生成中...\n生成成功");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fs().dirs.size(), 1u + 1 + 3 + 9);
  ASSERT_GE(fs().console.size(), 3u);
  EXPECT_EQ(fs().console[0], "size 50x25");
  EXPECT_EQ(fs().console[1], "title 文件");
  EXPECT_EQ(fs().console[2], "attr 15");
}

TEST_F(Dialogue, BadAnswersAreRefusedAndNothingIsMade) {
  const struct {
    const char* input;
    const char* err;
  } cases[] = {
      {"", "错误：缺少层数：输入已结束\n"},
      {"x 1 r", "错误：层数无效：“x”不是整数\n"},
      {"-1 1 r", "错误：层数无效：“-1”是负数，不能小于 0\n"},
      {"2147483648 1 r", "错误：层数无效：“2147483648”超出 -2147483648 到 2147483647 的范围\n"},
      {"1", "错误：缺少文件的数量：输入已结束\n"},
      {"1 3.5 r", "错误：文件的数量无效：“3.5”不是整数\n"},
      {"1 2", "错误：缺少输出位置：输入已结束\n"},
      {"\x1b[2J 1 r", "错误：层数无效：“\\x1B[2J”不是整数\n"},
  };
  for (const auto& c : cases) {
    fake::reset();
    const Run r = run(c.input);
    EXPECT_EQ(r.status, exit_usage) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    EXPECT_TRUE(fs().mkdir_calls.empty()) << c.input;
    EXPECT_EQ(r.out.find("生成中"), std::string::npos) << c.input;
  }
}

TEST_F(Dialogue, TreesThatCannotFitAreRefusedBeforeAnythingIsMade) {
  const struct {
    const char* input;
    std::size_t max_path;
    std::optional<std::uint64_t> inodes;
    const char* err;
  } cases[] = {
      {"3 10 root\\", 16, {}, "错误：路径过长：最深的目录路径有 17 字节，超过系统上限 16 字节\n"},
      {"2 3 r\\", 4095, 11,
       "错误：目录过多：需要创建 12 个目录，但文件系统只剩 11 个可用的索引节点\n"},
      {"64 2 r\\", 4095, 5,
       "错误：目录过多：需要创建 至少 18446744073709551615 个目录，但文件系统只剩 5 "
       "个可用的索引节点\n"},
  };
  for (const auto& c : cases) {
    fake::reset();
    fs().max_path = c.max_path;
    fs().inodes = c.inodes;
    const Run r = run(c.input);
    EXPECT_EQ(r.status, exit_usage) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    EXPECT_TRUE(fs().mkdir_calls.empty()) << c.input;
  }
  // At the limits, the tree is made.
  fake::reset();
  fs().max_path = 17;
  fs().inodes = 1110;
  EXPECT_EQ(run("3 10 root\\").status, exit_success);
}

TEST_F(Dialogue, DirectoriesNotMadeAreReportedWithStatus1) {
  fs().dirs = {"out"};
  fs().refuse = {{"out/w1/w2", 13}, {"out/w2", 13}};
  const Run r = run("2 2 out\\");
  EXPECT_EQ(r.status, exit_failure);
  EXPECT_EQ(r.out, questions + "生成中...\n");
  EXPECT_EQ(r.err, "错误：有 4 个目录未能创建，第一个是 out\\w1\\w2\\：" + describe({13}) + "\n");
  EXPECT_TRUE(fs().dirs.count("out/w1/w1"));
}

TEST_F(Dialogue, CtrlCStopsTheWalkAndSaysHowMuchWasMade) {
  fs().dirs = {"r"};
  fs().interrupted = true;  // Ctrl-C has come: the walk must notice it soon
  std::istringstream in("3 10 r\\");
  std::ostringstream out, err;
  EXPECT_THROW(dialogue(in, out, err), fake::Ended);
  const std::size_t made = fs().dirs.size() - 1;
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, 1110u / 2);
  EXPECT_EQ(err.str(), "错误：已中断：已生成 " + std::to_string(made) +
                           " 个目录（共 1110 个），再次运行相同的回答即可完成\n");
  EXPECT_EQ(out.str(), questions + "生成中...\n");
}

TEST_F(Dialogue, LargeTreesShowProgressOnATerminalOnly) {
  for (const bool terminal : {false, true}) {
    fake::reset();
    fs().err_terminal = terminal;
    const Run r = run("2 101 r\\");  // 10,302 directories
    EXPECT_EQ(r.status, exit_success);
    if (!terminal) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_NE(r.err.find("\r0/10302 个目录 0% "), std::string::npos) << r.err;
    // Wiped at the end: blanks over the last line, the cursor back at its start.
    const auto last = r.err.rfind('\r', r.err.size() - 2);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(r.err.back(), '\r');
    EXPECT_EQ(r.err.substr(last + 1, r.err.size() - last - 2),
              std::string(r.err.size() - last - 2, ' '));
  }
}

}  // namespace
