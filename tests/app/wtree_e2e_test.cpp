// Runs the built wtree with answers on standard input in a fresh directory and checks its
// output byte for byte, its exit status and the tree it leaves. With --wine the Windows
// build runs under wine and its texts are expected in GBK with CRLF line ends.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"

namespace {

ProgramUnderTest program;  // the command that runs wtree, from the command line

std::string native(const std::string& utf8) { return program.text(utf8); }

const std::string ask1 = "请输入你想要堆叠的层数\n>>";
const std::string ask2 = "请输入你想要输出的文件的数量\n>>";
const std::string ask3 = "请输入你想要输出的位置\n>>";
const std::string whole = ask1 + ask2 + ask3 + "生成中...\n生成成功";

struct Result {
  Outcome outcome;
  std::vector<std::string> tree;
};

Result wtree(const std::string& input, const TempDir& dir, const RunOptions& options = {}) {
  Result r{run_program(program.argv, input, dir.path(), options), {}};
  r.tree = list_tree(dir.path());
  return r;
}

std::vector<std::string> worked_example(const std::string& root) {
  std::vector<std::string> t{root + "/"};
  for (int i = 1; i <= 3; ++i) {
    t.push_back(root + "/w" + std::to_string(i) + "/");
    for (int j = 1; j <= 3; ++j)
      t.push_back(root + "/w" + std::to_string(i) + "/w" + std::to_string(j) + "/");
  }
  std::sort(t.begin(), t.end());
  return t;
}

TEST(WtreeE2e, ValidRuns) {
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("r/w" + std::to_string(i) + "/");
  twelve.push_back("r/");
  std::sort(twelve.begin(), twelve.end());
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> tree;
    bool posix_only;
  } cases[] = {
      {"worked example, backslash root", "2 3 out\\\n", worked_example("out"), false},
      {"worked example, slash root", "2 3 out/\n", worked_example("out"), true},
      {"one answer a line", "2\n3\nout\\\n", worked_example("out"), false},
      {"answers after blank lines", "\n\n  2\n\n 3\t\nout\\", worked_example("out"), false},
      {"root without a separator", "1 2 out\n", {"outw1/", "outw2/"}, false},
      {"level count 0", "0 7 out\n", {"out/"}, false},
      {"level count 0, child count negative", "0 -7 out\n", {"out/"}, false},
      {"child count 0", "3 0 out\\\n", {}, false},
      {"child count negative", "3 -2 out\\\n", {}, false},
      {"root with a blank", "1 1 my dir\\\n", {"myw1/"}, false},
      {"ten and more children", "1 12 r\\\n", twelve, false},
  };
  for (const auto& c : cases) {
    if (c.posix_only && program.windows) continue;
    TempDir dir;
    const Result r = wtree(c.input, dir);
    EXPECT_EQ(r.outcome.status, 0) << c.what;
    EXPECT_EQ(r.outcome.out, native(whole)) << c.what;
    EXPECT_EQ(r.outcome.err, "") << c.what;
    EXPECT_EQ(r.tree, c.tree) << c.what;
  }
}

TEST(WtreeE2e, SecondIdenticalRunChangesNothing) {
  TempDir dir;
  wtree("2 3 out\\", dir);
  const Result again = wtree("2 3 out\\", dir);
  EXPECT_EQ(again.outcome.status, 0);
  EXPECT_EQ(again.outcome.out, native(whole));
  EXPECT_EQ(again.tree, worked_example("out"));
}

TEST(WtreeE2e, BadAnswersCreateNothing) {
  const std::string levels_wrong = "错误：层数无效：“";
  const std::string children_wrong = "错误：文件的数量无效：“";
  const struct {
    std::string input, out, err;
  } cases[] = {
      {"x 3 out\\", ask1, levels_wrong + "x”不是整数\n"},
      {"3abc 3 out\\", ask1, levels_wrong + "3abc”不是整数\n"},
      {"99999999999 3 out\\", ask1,
       levels_wrong + "99999999999”超出 -2147483648 到 2147483647 的范围\n"},
      {"-1 3 out\\", ask1, levels_wrong + "-1”是负数，不能小于 0\n"},
      {"", ask1, "错误：缺少层数：输入已结束\n"},
      {" \n ", ask1, "错误：缺少层数：输入已结束\n"},
      {"2 1.5 out\\", ask1 + ask2, children_wrong + "1.5”不是整数\n"},
      {"2 -99999999999 out\\", ask1 + ask2,
       children_wrong + "-99999999999”超出 -2147483648 到 2147483647 的范围\n"},
      {"2", ask1 + ask2, "错误：缺少文件的数量：输入已结束\n"},
      {"2 3", ask1 + ask2 + ask3, "错误：缺少输出位置：输入已结束\n"},
      {"2 3 \n\n", ask1 + ask2 + ask3, "错误：缺少输出位置：输入已结束\n"},
      {"\x1b[2J 3 out\\", ask1, levels_wrong + "\\x1B[2J”不是整数\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Result r = wtree(c.input, dir);
    EXPECT_EQ(r.outcome.status, 2) << c.input;
    EXPECT_EQ(r.outcome.out, native(c.out)) << c.input;
    EXPECT_EQ(r.outcome.err, native(c.err)) << c.input;
    EXPECT_TRUE(r.tree.empty()) << c.input;
  }
}

TEST(WtreeE2e, FileWhereADirectoryMustGoFailsWithStatus1) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/out");
  std::ofstream(dir.path() + "/out/w2") << "in the way";
  const Result r = wtree("2 3 out\\", dir);
  EXPECT_EQ(r.outcome.status, 1);
  EXPECT_EQ(r.outcome.out, native(ask1 + ask2 + ask3 + "生成中...\n"));
  const std::string first = native("错误：有 4 个目录未能创建，第一个是 out\\w2\\：");
  EXPECT_EQ(r.outcome.err.substr(0, first.size()), first);
  EXPECT_EQ(std::count(r.outcome.err.begin(), r.outcome.err.end(), '\n'), 1);
  // The rest of the tree is made all the same.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/out/w1/w3"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/out/w3/w3"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/out/w2"));
}

TEST(WtreeE2e, TreeDeeperThanThePathLimitIsRefusedBeforehand) {
  TempDir dir;
  const Result r = wtree("2000 1 r\\", dir);
  EXPECT_EQ(r.outcome.status, 2);
  EXPECT_EQ(r.outcome.out, native(ask1 + ask2 + ask3));
  const std::string why = native("错误：路径过长：最深的目录路径有 6002 字节，超过系统上限 ");
  EXPECT_EQ(r.outcome.err.substr(0, why.size()), why);
  EXPECT_TRUE(r.tree.empty());
}

TEST(WtreeE2e, NameTooLongForTheFileSystemIsReported) {
  if (program.windows) GTEST_SKIP() << "the narrow Windows API refuses this path length beforehand";
  TempDir dir;
  const std::string name(300, 'a');
  const Result r = wtree("1 1 " + name + "\\", dir);
  EXPECT_EQ(r.outcome.status, 1);
  const std::string first = "错误：有 1 个目录未能创建，第一个是 " + name + "\\w1\\：";
  EXPECT_EQ(r.outcome.err.substr(0, first.size()), first);
  EXPECT_TRUE(r.tree.empty());
}

std::size_t directories_in(const std::vector<std::string>& tree) {
  return std::count_if(tree.begin(), tree.end(),
                       [](const std::string& e) { return e.back() == '/'; });
}

TEST(WtreeE2e, LargeTreeShowsProgressOnATerminalOnly) {
  if (program.windows)
    GTEST_SKIP() << "wine gives the program no console on a pseudo-terminal here";
  const std::string input = "2 101 out/\n";  // 101 + 101 * 101 = 10302 directories
  TempDir piped;
  const Result quiet = wtree(input, piped);
  EXPECT_EQ(quiet.outcome.status, 0);
  EXPECT_EQ(quiet.outcome.err, "");

  TempDir dir;
  const Result r = wtree(input, dir, {.stderr_on_terminal = true});
  EXPECT_EQ(r.outcome.status, 0);
  EXPECT_EQ(r.outcome.out, whole);  // standard output is exactly the dialogue
  EXPECT_EQ(directories_in(r.tree), 10303u);
  const std::string& err = r.outcome.err;
  const std::string first = "\r0/10302 个目录 0% ";
  EXPECT_EQ(err.substr(0, first.size()), first);
  EXPECT_EQ(err.find('\n'), std::string::npos);
  // The line is wiped at the end: blanks over it, and the cursor back at its start.
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err.back(), '\r');
  const std::size_t wipe = err.find_last_of('\r', err.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_GE(err.size() - wipe - 2, first.size() - 1);
  EXPECT_EQ(err.find_first_not_of(' ', wipe + 1), err.size() - 1);
}

TEST(WtreeE2e, InterruptStopsCleanlyAndARerunCompletes) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  TempDir dir;
  const std::string input = "2 101 out/\n";  // 10302 directories
  // Ctrl-C as soon as the progress line shows, that is, before the walk can be done.
  const Result stopped =
      wtree(input, dir, {.stderr_on_terminal = true, .interrupt_on_output = true});
  EXPECT_EQ(stopped.outcome.status, 128 + SIGINT);
  EXPECT_EQ(stopped.outcome.out, ask1 + ask2 + ask3 + "生成中...\n");
  const std::string line = "错误：已中断：已生成 ";
  const std::size_t at = stopped.outcome.err.find(line);
  ASSERT_NE(at, std::string::npos) << stopped.outcome.err;
  const std::size_t made = std::stoul(stopped.outcome.err.substr(at + line.size()));
  EXPECT_NE(stopped.outcome.err.find("个目录（共 10302 个）", at), std::string::npos);
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, 10302u);
  EXPECT_EQ(directories_in(stopped.tree), made + 1);  // and the root

  const Result again = wtree(input, dir);
  EXPECT_EQ(again.outcome.status, 0);
  EXPECT_EQ(again.outcome.out, whole);
  EXPECT_EQ(directories_in(again.tree), 10303u);
}

TEST(WtreeE2e, MoreDirectoriesThanFreeInodesIsRefusedBeforehand) {
  if (program.windows) GTEST_SKIP() << "Windows file systems report no inode count";
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir dir;
  if (mount("wtree-test", dir.path().c_str(), "tmpfs", 0, "size=4m,nr_inodes=200") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const Result r = wtree("3 10 t/\n", dir);  // 1110 directories
  const std::vector<std::string> left = list_tree(dir.path());
  umount2(dir.path().c_str(), MNT_DETACH);
  EXPECT_EQ(r.outcome.status, 2);
  EXPECT_EQ(r.outcome.out, native(ask1 + ask2 + ask3));
  const std::string why = native("错误：目录过多：需要创建 1110 个目录，但文件系统只剩 ");
  EXPECT_EQ(r.outcome.err.substr(0, why.size()), why);
  EXPECT_TRUE(left.empty());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
