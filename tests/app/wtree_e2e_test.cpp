// Runs the built wtree with answers on standard input in a fresh directory and checks its
// output byte for byte, its exit status and the tree it leaves. With --wine the Windows
// build runs under wine and its texts are expected in GBK with CRLF line ends.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/deep_tree.h"
#include "tests/support/process.h"

namespace {

ProgramUnderTest program;  // the command that runs wtree, from the command line

std::string native(const std::string& utf8) { return program.text(utf8); }

// A path as wtree shows it, written with '|' where wtree joins a name it adds: '\\' on Windows,
// '/' elsewhere (the root keeps the separators it was given).
std::string joined(std::string path) {
  std::replace(path.begin(), path.end(), '|', program.windows ? '\\' : '/');
  return path;
}

const std::string ask1 = "请输入你想要堆叠的层数\n>>";
const std::string ask2 = "请输入你想要输出的文件的数量\n>>";
const std::string ask3 = "请输入你想要输出的位置\n>>";
const std::string asked = ask1 + ask2 + ask3;
const std::string whole = asked + "生成中...\n生成成功";

struct Result {
  Outcome outcome;
  std::vector<std::string> tree;
};

Outcome run(const std::string& input, const std::string& dir, const RunOptions& options = {}) {
  return run_program(program.argv, input, dir, options);
}

Result wtree(const std::string& input, const TempDir& dir, const RunOptions& options = {}) {
  Result r{run(input, dir.path(), options), {}};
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

// The start of the line the program writes when some directories were not made.
std::string not_made(int count, const std::string& first) {
  return native("错误：有 " + std::to_string(count) + " 个目录未能创建，第一个是 " + first + "：");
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
  } cases[] = {
      {"worked example, backslash root", "2 3 out\\\n", worked_example("out")},
      {"worked example, slash root", "2 3 out/\n", worked_example("out")},
      {"one answer a line", "2\n3\nout\\\n", worked_example("out")},
      {"answers after blank lines", "\n\n  2\n\n 3\t\nout\\", worked_example("out")},
      {"root without a separator", "1 2 out\n", {"outw1/", "outw2/"}},
      {"level count 0", "0 7 out\n", {"out/"}},
      {"level count 0, child count negative", "0 -7 out\n", {"out/"}},
      {"child count 0", "3 0 out\\\n", {}},
      {"child count negative", "3 -2 out\\\n", {}},
      {"root with blanks, typed ahead", "2 3 my dir\\\n", worked_example("my dir")},
      {"root with blanks, on its own line", "2\n3\n\n  my  dir/ \r\n", worked_example("my  dir")},
      {"ten and more children", "1 12 r\\\n", twelve},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Result r = wtree(c.input, dir);
    EXPECT_EQ(r.outcome.status, 0) << c.what;
    EXPECT_EQ(r.outcome.out, native(whole)) << c.what;
    EXPECT_EQ(r.outcome.err, "") << c.what;
    EXPECT_EQ(r.tree, c.tree) << c.what;
  }
}

// The texts are in the user's language: Chinese, byte for byte, unless the locale names another
// language (installed on the machine or not), then English; the tree is the same.
TEST(WtreeE2e, TheLocaleChoosesTheLanguage) {
  const std::string english =
      "Enter the number of levels to stack\n>>Enter the number of files to output\n>>"
      "Enter the output location\n>>Generating...\nGenerated successfully";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> locale;
    bool english;
  } cases[] = {
      {"unset", {}, false},
      {"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}, false},
      {"C", {{"LANG", "C"}}, false},
      {"POSIX", {{"LANG", "POSIX"}}, false},
      {"Chinese", {{"LANG", "zh_CN.UTF-8"}}, false},
      {"LANGUAGE in the C locale", {{"LANGUAGE", "en"}}, false},
      {"English", {{"LANG", "en_US.UTF-8"}}, true},
      {"German, as LC_MESSAGES", {{"LC_MESSAGES", "de_DE.UTF-8"}}, true},
      {"LANGUAGE before Chinese", {{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en:zh_CN"}}, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunOptions options;
    options.locale = c.locale;
    const Result r = wtree("2 3 out\\\n", dir, options);
    EXPECT_EQ(r.outcome.status, 0) << c.what;
    EXPECT_EQ(r.outcome.out, native(c.english ? english : whole)) << c.what;
    EXPECT_EQ(r.tree, worked_example("out")) << c.what;
    // A usage error, in the same language.
    std::vector<std::string> argv = program.argv;
    argv.insert(argv.end(), {"--jobs", "x", "1", "1", "t/"});
    const Outcome usage = run_program(argv, "", dir.path(), options);
    EXPECT_EQ(usage.status, 2) << c.what;
    EXPECT_EQ(usage.err.rfind(native(c.english ? "error: " : "错误："), 0), 0u)
        << c.what << usage.err;
    // One that names the word and points to the help; the help, which says how to switch.
    argv.resize(program.argv.size());
    argv.push_back("--bogus");
    EXPECT_EQ(run_program(argv, "", dir.path(), options).err,
              native(c.english ? "error: unrecognized argument \"--bogus\" (see wtree --help)\n"
                               : "错误：无法识别的参数“--bogus”（用法见 wtree --help）\n"))
        << c.what;
    argv.back() = "--help";
    const Outcome help = run_program(argv, "", dir.path(), options);
    EXPECT_EQ(help.status, 0) << c.what;
    for (const char* said : {c.english ? "Usage: wtree" : "用法：wtree",
                             c.english ? "Language: Chinese by default;" : "语言：默认为中文。"})
      EXPECT_NE(help.out.find(native(said)), std::string::npos) << c.what << help.out;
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
      {"2 3", asked, "错误：缺少输出位置：输入已结束\n"},
      {"2 3 \n\n \t \n", asked, "错误：缺少输出位置：输入已结束\n"},
      {"\x1b[2J 3 out\\", ask1, levels_wrong + "\\x1B[2J”不是整数\n"},
      // A megabyte of answer is shown as its first 64 characters.
      {std::string(1 << 20, '7') + "x 3 out\\", ask1,
       levels_wrong + std::string(64, '7') + "…”不是整数\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Result r = wtree(c.input, dir);
    EXPECT_EQ(r.outcome.status, 2) << c.input.substr(0, 20);
    EXPECT_EQ(r.outcome.out, native(c.out)) << c.input.substr(0, 20);
    EXPECT_EQ(r.outcome.err, native(c.err)) << c.input.substr(0, 20);
    EXPECT_TRUE(r.tree.empty()) << c.input.substr(0, 20);
  }
}

TEST(WtreeE2e, FileWhereADirectoryMustGoFailsWithStatus1) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/out");
  std::ofstream(dir.path() + "/out/w2") << "in the way";
  const Result r = wtree("2 3 out\\", dir);
  EXPECT_EQ(r.outcome.status, 1);
  EXPECT_EQ(r.outcome.out, native(asked + "生成中...\n"));
  const std::string first = not_made(4, joined("out\\w2|"));
  EXPECT_EQ(r.outcome.err.substr(0, first.size()), first);
  EXPECT_EQ(std::count(r.outcome.err.begin(), r.outcome.err.end(), '\n'), 1);
  // The rest of the tree is made all the same.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/out/w1/w3"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/out/w3/w3"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/out/w2"));
}

TEST(WtreeE2e, WhatStandsInTheRootsPlaceGivesItsTrueReason) {
  // Native: the system's words for it. Windows (wine): anything but "already exists".
  const struct {
    const char* what;
    const char* input;
    const char* first;
    int error;
  } cases[] = {
      {"dangling link", "1 1 dangling\\", "dangling\\w1|", ENOENT},
      {"dangling link alone", "0 1 dangling", "dangling", ENOENT},
      {"link loop", "1 1 loop\\", "loop\\w1|", ELOOP},
      {"link loop alone", "0 1 loop", "loop", ELOOP},
      {"file", "2 1 file\\", "file\\w1|", ENOTDIR},
      {"file alone", "0 1 file", "file", ENOTDIR},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(symlink("nowhere", dir.at("dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", dir.at("loop").c_str()), 0);
    std::ofstream(dir.at("file")) << "in the way";
    const Outcome o = run(c.input, dir.path());
    EXPECT_EQ(o.status, 1) << c.what;
    const int count = c.input[0] == '2' ? 2 : 1;
    const std::string line = not_made(count, joined(c.first));
    ASSERT_EQ(o.err.substr(0, line.size()), line) << c.what << ": " << o.err;
    const std::string reason = o.err.substr(line.size());
    if (program.windows) {
      EXPECT_EQ(reason.find("exists"), std::string::npos) << c.what << ": " << reason;
    } else {
      EXPECT_EQ(reason, std::string(std::strerror(c.error)) + "\n") << c.what;
    }
  }
}

TEST(WtreeE2e, NameTooLongForTheFileSystemIsReported) {
  TempDir dir;
  const std::string name(300, 'a');
  const Result r = wtree("1 1 " + name + "\\", dir);
  EXPECT_EQ(r.outcome.status, 1);
  // The path is shown by its ends.
  const std::string first =
      not_made(1, std::string(32, 'a') + "…" + std::string(28, 'a') + joined("\\w1|"));
  EXPECT_EQ(r.outcome.err.substr(0, first.size()), first) << r.outcome.err;
  EXPECT_TRUE(r.tree.empty());
}

Outcome run_args(const std::vector<std::string>& args, const std::string& dir,
                 const RunOptions& options = {}, const std::string& input = "");

TEST(WtreeE2e, ChainsDeeperThanThePathLimitsAreMade) {
  // Under wine as far as wine goes: it hands Linux the whole path, so PATH_MAX is its limit.
  const int depth = program.windows ? 300 : 5000;  // 902 and 15,002 characters of path
  TempDir dir;
  const Outcome o = run(std::to_string(depth) + " 1 t\\", dir.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, native(whole));
  EXPECT_EQ(chain_depth(dir.at("t"), "w1"), static_cast<std::size_t>(depth));
  remove_deep(dir.at("t"));
}

// Every operation on a chain deeper than the directories a walk keeps open and longer than the
// paths of the system's old limit (260 characters): the climb back past the open ones reads a
// directory's whole name, however long.
TEST(WtreeE2e, EveryOperationWorksOnAChainPastTheOpenDirectoriesAndOldPathLimit) {
  const std::string depth = program.windows ? "120" : "2000";  // 362 and 6,002 characters
  const std::vector<std::string> plan{"--files", "1", "--file-size", "10", depth, "1", "t/"};
  TempDir dir;
  for (const std::vector<std::string>& op :
       std::vector<std::vector<std::string>>{{},
                                             {"--check"},
                                             {"--verify"},
                                             {"--phases", "stat,rename"},
                                             {"--phases", "stat", "--order", "random"},
                                             {"--remove"}}) {
    std::vector<std::string> args = op;
    args.insert(args.end(), plan.begin(), plan.end());
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, 0) << (op.empty() ? "make" : op[0]) << o.err;
  }
  EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"t/"});
}

TEST(WtreeE2e, WindowsRefusesPathsPastTheExtendedLengthLimit) {
  if (!program.windows) GTEST_SKIP() << "POSIX systems have no limit on a whole path";
  TempDir dir;
  const Result r = wtree("11000 1 t\\", dir);  // 33,000 characters and more
  EXPECT_EQ(r.outcome.status, 2);
  EXPECT_EQ(r.outcome.out, native(asked));
  const std::string why = native("错误：路径过长：最深的目录路径有 ");
  EXPECT_EQ(r.outcome.err.substr(0, why.size()), why);
  EXPECT_NE(r.outcome.err.find(native("超过系统能处理的上限 32766 个字符")), std::string::npos);
  EXPECT_TRUE(r.tree.empty());
}

TEST(WtreeE2e, GiantTreesAreRefusedBeforehandBegunOrNot) {
  // 2^65 - 2 directories: more than any file system holds (Windows: the files of a volume).
  for (const bool begun : {false, true}) {
    TempDir dir;
    if (begun) std::filesystem::create_directory(dir.at("t"));
    const Result r = wtree("64 2 t\\", dir);
    EXPECT_EQ(r.outcome.status, 2) << begun;
    EXPECT_EQ(r.outcome.out, native(asked)) << begun;
    const std::string why = native(
        "错误：目录过多：需要创建 至少 18446744073709551615 个目录，但这个文件系统最多只能容纳 ");
    EXPECT_EQ(r.outcome.err.substr(0, why.size()), why) << r.outcome.err;
    if (program.windows) {
      EXPECT_NE(r.outcome.err.find("4294967295"), std::string::npos);
    }
    EXPECT_EQ(r.tree, begun ? std::vector<std::string>{"t/"} : std::vector<std::string>{});
  }
}

std::size_t directories_in(const std::vector<std::string>& tree) {
  return static_cast<std::size_t>(std::count_if(
      tree.begin(), tree.end(), [](const std::string& e) { return e.back() == '/'; }));
}

TEST(WtreeE2e, ALongWalkShowsProgressOnATerminalOnly) {
  if (program.windows)
    GTEST_SKIP() << "wine gives the program no console on a pseudo-terminal here";
  // Fifteen files in each of the 10,201 leaves: seconds, long enough for the line.
  const std::vector<std::string> files = {"--files", "15"};
  const std::string input = "2 101 out/\n";
  TempDir piped;
  const Outcome quiet = run_args(files, piped.path(), {}, input);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");

  TempDir dir;
  const Outcome r = run_args(files, dir.path(), {.stderr_on_terminal = true}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, whole);  // standard output is exactly the dialogue
  const std::string& err = r.err;
  ASSERT_FALSE(err.empty()) << "no progress line";
  EXPECT_EQ(err[0], '\r');
  EXPECT_NE(err.find("/163317 个目录和文件 "), std::string::npos) << err.substr(0, 200);
  EXPECT_EQ(err.find('\n'), std::string::npos);
  // The line is wiped at the end: blanks over it, and the cursor back at its start.
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err.back(), '\r');
  const std::size_t wipe = err.find_last_of('\r', err.size() - 2);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_EQ(err.find_first_not_of(' ', wipe + 1), err.size() - 1);
}

// Runs `input` and sends Ctrl-C once the walk is halfway, before it can be done; checks the
// interrupted run and gives how many directories it made.
std::size_t interrupted_run(const std::string& input, const TempDir& dir, std::size_t total) {
  const Result stopped =
      wtree(input, dir, {.stderr_on_terminal = true, .interrupt_when_there = "out/w50/"});
  EXPECT_EQ(stopped.outcome.status, 128 + SIGINT);
  EXPECT_EQ(stopped.outcome.out, asked + "生成中...\n");
  const std::string line = "错误：已中断：已生成 ";
  const std::size_t at = stopped.outcome.err.find(line);
  if (at == std::string::npos) {
    ADD_FAILURE() << stopped.outcome.err;
    return 0;
  }
  const std::size_t made = std::stoul(stopped.outcome.err.substr(at + line.size()));
  EXPECT_NE(stopped.outcome.err.find("个目录（共 " + std::to_string(total) + " 个）", at),
            std::string::npos);
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, total);
  EXPECT_EQ(directories_in(stopped.tree), made + 1);  // and the root
  return made;
}

TEST(WtreeE2e, InterruptStopsCleanlyAndARerunCompletes) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  TempDir dir;
  const std::string input = "2 101 out/\n";  // 10302 directories
  interrupted_run(input, dir, 10302);
  const Result again = wtree(input, dir);
  EXPECT_EQ(again.outcome.status, 0);
  EXPECT_EQ(again.outcome.out, whole);
  EXPECT_EQ(directories_in(again.tree), 10303u);
}

// A tmpfs of its own in `dir` with so many inodes, or a reason why there can be none.
std::string mount_small_tmpfs(const TempDir& dir, unsigned inodes) {
  if (geteuid() != 0) return "mounting a small tmpfs needs root";
  const std::string options = "size=64m,nr_inodes=" + std::to_string(inodes);
  if (mount("wtree-test", dir.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  return "";
}

std::uint64_t free_inodes(const std::string& path) {
  struct statvfs s {};
  statvfs(path.c_str(), &s);
  return s.f_favail;
}

TEST(WtreeE2e, RerunAfterCtrlCCompletesOnANearlyFullFileSystem) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  TempDir dir;
  // Room for the tree (10303 directories with its root) and hardly more.
  if (const std::string why = mount_small_tmpfs(dir, 10303 + 3); !why.empty()) GTEST_SKIP() << why;
  const std::string input = "2 101 out/\n";
  const std::size_t made = interrupted_run(input, dir, 10302);
  // Fewer inodes are free now than the whole tree needs: the rerun makes what is missing.
  EXPECT_LT(free_inodes(dir.path()), 10302u);
  const Result again = wtree(input, dir);
  const Result complete = wtree(input, dir);  // and once more, with nothing left to make
  const std::uint64_t left = free_inodes(dir.path());
  umount2(dir.path().c_str(), MNT_DETACH);
  EXPECT_GT(made, 0u);
  EXPECT_EQ(again.outcome.status, 0) << again.outcome.err;
  EXPECT_EQ(directories_in(again.tree), 10303u);
  EXPECT_EQ(complete.outcome.status, 0) << complete.outcome.err;
  EXPECT_EQ(complete.outcome.out, whole);
  EXPECT_LT(left, 10u);
}

TEST(WtreeE2e, MoreDirectoriesThanFreeInodesIsRefusedBeforehand) {
  if (program.windows) GTEST_SKIP() << "Windows file systems report no inode count";
  TempDir dir;
  if (const std::string why = mount_small_tmpfs(dir, 1200); !why.empty()) GTEST_SKIP() << why;
  for (int i = 0; i < 200; ++i) std::ofstream(dir.at("f" + std::to_string(i)));
  const Result fits_not_now = wtree("3 10 t/\n", dir);  // 1110 directories
  const Result never = wtree("4 10 t/\n", dir);         // 11110 directories
  umount2(dir.path().c_str(), MNT_DETACH);
  EXPECT_EQ(fits_not_now.outcome.status, 2);
  EXPECT_EQ(fits_not_now.outcome.out, asked);
  const std::string why = "错误：目录过多：需要创建 1110 个目录，但文件系统只剩 ";
  EXPECT_EQ(fits_not_now.outcome.err.substr(0, why.size()), why);
  EXPECT_EQ(never.outcome.err,
            "错误：目录过多：需要创建 11110 个目录，但这个文件系统最多只能容纳 1200 个\n");
  EXPECT_EQ(directories_in(never.tree), 0u);
}

// Runs a small tree with standard output set up by `options`; it must be made all the same, and
// the lost output reported in one line with the system's reason. Gives that reason.
std::string lost_output_reason(const TempDir& dir, const RunOptions& options) {
  const Outcome o = run("1 2 t\\\n", dir.path(), options);
  EXPECT_EQ(o.status, 1);
  const std::string line = native("错误：无法写入标准输出：");
  EXPECT_EQ(o.err.substr(0, line.size()), line) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("t/w2")));
  return o.err.substr(std::min(line.size(), o.err.size()));
}

TEST(WtreeE2e, StandardOutputOnAFullDeviceIsAFailure) {
  TempDir dir;
  RunOptions options;
  options.stdout_path = dir.at("full");  // our own device that acts as /dev/full
  if (geteuid() != 0) GTEST_SKIP() << "making a device needs root";
  ASSERT_EQ(mknod(options.stdout_path.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0)
      << std::strerror(errno);
  const std::string reason = lost_output_reason(dir, options);
  if (!program.windows) {
    EXPECT_EQ(reason, std::string(std::strerror(ENOSPC)) + "\n");
  }
  // The results on standard output: the write's own reason, whatever was called after it.
  const Outcome o =
      run_args({"--phases", "make,remove", "--json", "-", "1", "1", "t/"}, dir.path(), options);
  EXPECT_EQ(o.status, 1);
  const std::string line = native("错误：无法写入标准输出：");
  ASSERT_NE(o.err.find(line), std::string::npos) << o.err;
  if (!program.windows) {
    EXPECT_EQ(o.err.substr(o.err.find(line) + line.size()),
              std::string(std::strerror(ENOSPC)) + "\n");
  }
}

TEST(WtreeE2e, NoStandardOutputIsAFailure) {
  TempDir dir;
  RunOptions options;
  options.stdout_closed = true;
  const std::string reason = lost_output_reason(dir, options);
  if (!program.windows) {
    EXPECT_EQ(reason, std::string(std::strerror(EBADF)) + "\n");
  }
}

// Argument mode: the same program with LEVELS CHILDREN ROOT and options on its command line.
Outcome run_args(const std::vector<std::string>& args, const std::string& dir,
                 const RunOptions& options, const std::string& input) {
  std::vector<std::string> argv = program.argv;
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, input, dir, options);
}

TEST(WtreeArgs, MakeWhatTheDialogueMakesAndSayNothing) {
  const struct {
    std::string answers;
    std::vector<std::string> args;
  } cases[] = {
      {"2 3 out\\\n", {"2", "3", "out\\"}},     {"1 2 out\n", {"1", "2", "out"}},
      {"0 7 out\n", {"0", "7", "out"}},         {"3 -2 out/\n", {"3", "-2", "out/"}},
      {"2 3 my dir/\n", {"2", "3", "my dir/"}}, {"1 12 r\\\n", {"--", "1", "12", "r\\"}},
  };
  for (const auto& c : cases) {
    TempDir by_dialogue, given;
    const Result dialogue = wtree(c.answers, by_dialogue);
    const Outcome o = run_args(c.args, given.path(), {}, "9 9 nothing\n");
    EXPECT_EQ(dialogue.outcome.status, 0) << c.answers;
    EXPECT_EQ(o.status, 0) << c.answers << o.err;
    EXPECT_EQ(o.out, "") << c.answers;
    EXPECT_EQ(o.err, "") << c.answers;
    EXPECT_EQ(list_tree(given.path()), dialogue.tree) << c.answers;
  }
}

TEST(WtreeArgs, UsageErrorsAreOneLineWithStatus2AndMakeNothing) {
  const struct {
    std::vector<std::string> args;
    std::string err;  // the start of the line
  } cases[] = {
      {{"2"}, "错误：LEVELS CHILDREN ROOT 要么三个都给，要么都不给，这里只给了 1 个"},
      {{"2", "3"}, "错误：LEVELS CHILDREN ROOT 要么三个都给，要么都不给，这里只给了 2 个"},
      {{"x", "3", "out"}, "错误：层数无效：“x”不是整数"},
      {{"-1", "3", "out"}, "错误：层数无效：“-1”是负数，不能小于 0"},
      {{"2", "99999999999", "out"}, "错误：文件的数量无效：“99999999999”超出"},
      {{"2", "3", "out", "more"}, "错误：无法识别的参数“more”"},
      {{"--bogus", "2", "3", "out"}, "错误：无法识别的参数“--bogus”"},
      {{"--files", "-2", "2", "3", "out"}, "错误：文件数（--files）无效：“-2”是负数"},
      {{"--file-size", "4Q", "2", "3", "out"}, "错误：文件大小（--file-size）无效：“4Q”"},
      {{"--jobs", "0", "2", "3", "out"}, "错误：线程数（--jobs）无效：“0”不是 1 到 256 之间的整数"},
      {{"-j", "257", "2", "3", "out"}, "错误：线程数（--jobs）无效：“257”"},
      // A switch takes no value: none of these is a way to say "no".
      {{"--dry-run=0", "2", "3", "out"}, "错误：选项“--dry-run”不带值，这里给了“0”"},
      {{"--dry-run=no", "2", "3", "out"}, "错误：选项“--dry-run”不带值，这里给了“no”"},
      {{"--verbose=0", "2", "3", "out"}, "错误：选项“--verbose”不带值"},
      {{"--sparse=false", "2", "3", "out"}, "错误：选项“--sparse”不带值"},
      {{"--jobs=", "2", "3", "out"}, "错误：选项“--jobs”缺少值"},
      {{"--files", "1", "--files", "2", "2", "3", "out"}, "错误：选项“--files”只能给一次"},
      {{"2", "3", " "}, "错误：输出位置（ROOT）是空的"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome o = run_args(c.args, dir.path());
    EXPECT_EQ(o.status, 2) << c.err;
    EXPECT_EQ(o.out, "") << c.err;
    EXPECT_EQ(o.err.rfind(native(c.err), 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(list_tree(dir.path()).empty()) << c.err;
  }
}

TEST(WtreeArgs, HelpAndVersion) {
  TempDir dir;
  const Outcome help = run_args({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"--files", "--file-size", "--sparse", "--dry-run", "f1、f2", "退出状态",
                           "示例", "wtree 2 3 out/", "--jobs", "WTREE_JOBS"})
    EXPECT_NE(help.out.find(native(part)), std::string::npos) << part;
  const Outcome version = run_args({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("wtree 0.", 0), 0u) << version.out;
  // An answer that can't be written is a failure like any other.
  for (const char* option : {"--help", "--version"}) {
    const Outcome lost = run_args({option}, dir.path(), {.stdout_closed = true});
    EXPECT_EQ(lost.status, 1) << option;
    EXPECT_EQ(lost.err.rfind(native("错误：无法写入标准输出："), 0), 0u) << option << lost.err;
  }
  EXPECT_TRUE(list_tree(dir.path()).empty());
}

// What the system tells of the root's place before anything is made: the dry run says that the
// tree can't be made where the real run would fail.
TEST(WtreeArgs, DryRunJudgesTheRootsPlace) {
  const struct {
    const char* what;
    void (*fixture)(const TempDir&);
    const char* root;
    std::string reason;  // natively
  } cases[] = {
      {"the root is a file", [](const TempDir& d) { write_file(d.at("t"), ""); }, "t/",
       "t/w1：" + std::string(std::strerror(ENOTDIR))},
      {"the root is a dangling link",
       [](const TempDir& d) { ASSERT_EQ(symlink("nowhere", d.at("t").c_str()), 0); }, "t/",
       "t/：" + std::string(std::strerror(ENOENT))},
      {"the root is a link loop",
       [](const TempDir& d) { ASSERT_EQ(symlink("t", d.at("t").c_str()), 0); }, "t/",
       "t/w1：" + std::string(std::strerror(ELOOP))},
      {"the root goes in a directory that can't be written",
       [](const TempDir& d) {
         std::filesystem::create_directory(d.at("ro"));
         std::filesystem::permissions(
             d.at("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       "ro/t/", "ro/t/：" + std::string(std::strerror(EACCES))},
  };
  for (const auto& c : cases) {
    const bool link = std::string(c.what).find("link") != std::string::npos;
    if (program.windows && link) continue;  // wine makes no POSIX links of its own
    if (geteuid() == 0 && c.reason.find(std::strerror(EACCES)) != std::string::npos)
      continue;  // root writes anywhere
    TempDir dir;
    c.fixture(dir);
    const Outcome o = run_args({"-n", "2", "3", c.root}, dir.path());
    EXPECT_EQ(o.status, 2) << c.what << o.err;
    EXPECT_TRUE(o.out.ends_with(native("不能生成") + (program.windows ? "\r\n" : "\n")))
        << c.what << o.out;
    if (!program.windows) {
      EXPECT_EQ(o.err, native("错误：无法创建 ") + c.reason + "\n") << c.what;
    }
    if (std::filesystem::exists(dir.at("ro")))
      std::filesystem::permissions(dir.at("ro"), std::filesystem::perms::owner_all);
  }
}

// -v says what this run made and what it found there already.
TEST(WtreeArgs, VerboseTellsMadeFromFound) {
  TempDir dir;
  const std::vector<std::string> args = {"-v", "--files", "1", "--file-size", "3", "2", "3", "t/"};
  const Outcome first = run_args(args, dir.path());
  EXPECT_EQ(
      first.out.rfind(native("已生成 12 个目录和 9 个文件（27 字节数据），已存在 0 个目录和 0 "
                             "个文件，用时 "),
                      0),
      0u)
      << first.out;
  std::filesystem::remove(dir.at("t/w3/w3/f1"));
  const Outcome again = run_args(args, dir.path());
  EXPECT_EQ(again.out.rfind(native("已生成 0 个目录和 1 个文件（3 字节数据），已存在 12 个目录和 8 "
                                   "个文件，用时 "),
                            0),
            0u)
      << again.out;
}

// A file at a file's place that is not the tree's own is never written: a rerun that wants
// another size reports it and leaves it, and the file it shares its data with, alone.
TEST(WtreeArgs, AHardLinkedFileInTheTreeIsNeverWritten) {
  TempDir dir;
  ASSERT_EQ(run_args({"--files", "1", "1", "2", "t/"}, dir.path()).status, 0);
  write_file(dir.at("outside"), "keep me");
  std::filesystem::remove(dir.at("t/w1/f1"));
  std::filesystem::create_hard_link(dir.at("outside"), dir.at("t/w1/f1"));
  const Outcome o = run_args({"--files", "1", "1", "2", "t/"}, dir.path());
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(
      o.err.rfind(native(joined("错误：有 0 个目录和 1 个文件未能创建，第一个是 t/w1|f1：")), 0),
      0u)
      << o.err;
  EXPECT_EQ(read_file(dir.at("outside")), "keep me");
  EXPECT_EQ(std::filesystem::file_size(dir.at("t/w2/f1")), 0u);
}

TEST(WtreeArgs, DryRunMakesNothingAndSaysWhetherItFits) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;  // that the plan shows
  } cases[] = {
      {"fits",
       {"--dry-run", "--files", "4", "--file-size", "4K", "3", "10", "t/"},
       0,
       {"目录：1110 个", "文件：4000 个，每个 4096 字节", "数据：16384000 字节", "最深的路径：",
        "可用空间：", "可以生成"}},
      {"never fits", {"-n", "64", "2", "t/"}, 2, {"18446744073709551615 个", "不能生成"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome o = run_args(c.args, dir.path());
    EXPECT_EQ(o.status, c.status) << c.what << o.err;
    for (const auto& line : c.lines)
      EXPECT_NE(o.out.find(native(line)), std::string::npos) << c.what << ": " << line;
    EXPECT_EQ(o.err.empty(), c.status == 0) << c.what << o.err;
    EXPECT_TRUE(list_tree(dir.path()).empty()) << c.what;  // not even the root
  }
}

// Sizes of the regular files below `root`, by path relative to it.
std::map<std::string, std::uintmax_t> file_sizes(const std::string& root) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file())
      sizes[std::filesystem::relative(e.path(), root).generic_string()] = e.file_size();
  return sizes;
}

TEST(WtreeArgs, LeavesGetTheirFilesAndARerunCompletesWrongOnes) {
  TempDir dir;
  const std::vector<std::string> args = {"--files", "3", "--file-size", "5K", "2", "2", "t/"};
  Outcome o = run_args(args, dir.path());
  EXPECT_EQ(o.status, 0) << o.err;
  auto sizes = file_sizes(dir.path());
  EXPECT_EQ(sizes.size(), 12u);
  EXPECT_EQ(sizes["t/w2/w1/f3"], 5120u);
  for (const auto& [path, size] : sizes) EXPECT_EQ(size, 5120u) << path;
  EXPECT_NE(read_file(dir.at("t/w1/w1/f1")), std::string(5120, '\0'));  // real data

  write_file(dir.at("t/w1/w2/f2"), "cut off");  // as a write cut short would leave it
  std::filesystem::remove(dir.at("t/w2/w2/f3"));
  o = run_args(args, dir.path());
  EXPECT_EQ(o.status, 0) << o.err;
  sizes = file_sizes(dir.path());
  EXPECT_EQ(sizes.size(), 12u);
  for (const auto& [path, size] : sizes) EXPECT_EQ(size, 5120u) << path;

  TempDir sparse;
  o = run_args({"--sparse", "--files", "1", "--file-size", "1G", "0", "0", "s"}, sparse.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(std::filesystem::file_size(sparse.at("s/f1")), 1u << 30);
}

TEST(WtreeArgs, AFileInTheWayIsReportedWithStatus1) {
  TempDir dir;
  std::filesystem::create_directories(dir.at("t/w2/f1"));  // a directory where a file goes
  const Outcome o = run_args({"--files", "1", "1", "2", "t/"}, dir.path());
  EXPECT_EQ(o.status, 1);
  const std::string line =
      native(joined("错误：有 0 个目录和 1 个文件未能创建，第一个是 t/w2|f1："));
  EXPECT_EQ(o.err.rfind(line, 0), 0u) << o.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.at("t/w1/f1")));
}

TEST(WtreeArgs, CtrlCStopsAndARerunCompletes) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  const struct {
    std::vector<std::string> args;
    const char* total;  // the directories and files in all, as the line gives them
    std::uint64_t directories, files, file_size;
    const char* halfway;  // Ctrl-C once this is there
  } cases[] = {
      {{"--files", "4", "--file-size", "4K", "2", "60", "t/"},
       "（共 18060 个）",
       3661,
       14400,
       4096,
       "t/w30/"},
      {{"--jobs", "8", "--files", "2", "3", "20", "t/"},
       "（共 24420 个）",
       8421,
       16000,
       0,
       "t/w10/w10/"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome stopped = run_args(
        c.args, dir.path(), {.stderr_on_terminal = true, .interrupt_when_there = c.halfway});
    EXPECT_EQ(stopped.status, 128 + SIGINT) << c.total;
    EXPECT_EQ(stopped.out, "") << c.total;
    EXPECT_NE(stopped.err.find(std::string("个目录和文件") + c.total), std::string::npos)
        << stopped.err;
    EXPECT_LT(file_sizes(dir.path()).size(), c.files) << c.total;
    const Outcome again = run_args(c.args, dir.path());
    EXPECT_EQ(again.status, 0) << again.err;
    const auto sizes = file_sizes(dir.path());
    EXPECT_EQ(sizes.size(), c.files) << c.total;
    for (const auto& [path, size] : sizes) ASSERT_EQ(size, c.file_size) << path;
    EXPECT_EQ(directories_in(list_tree(dir.path())), c.directories) << c.total;
  }
}

// Started with SIGINT ignored (a background job of a non-interactive shell), wtree keeps it so:
// the interrupt changes nothing and the tree is made whole.
TEST(WtreeArgs, AnInheritedIgnoredInterruptStaysIgnored) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  TempDir dir;
  const Outcome o = run_args(
      {"--files", "2", "2", "80", "t/"}, dir.path(),
      {.stderr_on_terminal = true, .interrupt_when_there = "t/w40/", .sigint_ignored = true});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(file_sizes(dir.path()).size(), 12800u);
}

// --check and --verify on a tree made by wtree, with one thing changed in it.
TEST(WtreeOperations, CheckingFindsWhatIsMissingOrWrong) {
  const std::vector<std::string> plan = {"--files", "2", "--file-size", "3000", "2", "3", "t/"};
  const struct {
    const char* what;
    void (*change)(const TempDir&);
    const char* option;
    int status;
    std::string err;  // its start
  } cases[] = {
      {"whole", [](const TempDir&) {}, "--verify", 0, ""},
      {"a directory missing",
       [](const TempDir& d) { std::filesystem::remove_all(d.at("t/w2/w3")); }, "--check", 1,
       "错误：有 1 个目录和 2 个文件缺失或不对，第一个是 t/w2|w3|："},
      {"a file of the wrong size", [](const TempDir& d) { write_file(d.at("t/w1/w2/f2"), "x"); },
       "--check", 1,
       "错误：有 0 个目录和 1 个文件缺失或不对，第一个是 t/w1|w2|f2：大小是 1 字节，应为 3000 "
       "字节"},
      {"a file where a directory belongs",
       [](const TempDir& d) {
         std::filesystem::remove_all(d.at("t/w3/w1"));
         write_file(d.at("t/w3/w1"), "");
       },
       "--check", 1, "错误：有 1 个目录和 2 个文件缺失或不对，第一个是 t/w3|w1|："},
      {"a changed byte",
       [](const TempDir& d) {
         std::string data = read_file(d.at("t/w2/w2/f1"));
         data[2999] = static_cast<char>(data[2999] ^ 1);
         write_file(d.at("t/w2/w2/f1"), data);
       },
       "--verify", 1,
       "错误：有 0 个目录和 1 个文件缺失或不对，第一个是 t/w2|w2|f1：从第 2999 字节起与 wtree "
       "写入的数据不同"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(run_args(plan, dir.path()).status, 0);
    c.change(dir);
    write_file(dir.at("t/w1/notes"), "");  // not the plan's: counted, never an error
    std::vector<std::string> args = plan;
    args.insert(args.begin(), {c.option, "-v"});
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, c.status) << c.what << o.err;
    EXPECT_EQ(o.err.rfind(native(joined(c.err)), 0), 0u) << c.what << o.err;
    if (c.status == 0) {
      EXPECT_NE(o.out.find(native("12 个目录和 18 个文件都在")), std::string::npos) << o.out;
      EXPECT_NE(o.out.find(native("另有 1 个计划之外的条目")), std::string::npos) << o.out;
    }
  }
}

// --remove takes exactly the planned tree away, deepest first, and nothing else.
TEST(WtreeOperations, RemovingTakesThePlannedTreeAndNothingElse) {
  // A chain whose paths pass 260 characters: what Explorer and rd /s commonly fail on.
  const std::string deep(60, 'd');
  const struct {
    const char* what;
    std::vector<std::string> plan;
    void (*change)(const TempDir&);
    int status;
    std::string err;
    std::vector<std::string> left;  // afterwards, below the work directory
  } cases[] = {
      {"whole", {"--files", "2", "3", "4", "t/"}, [](const TempDir&) {}, 0, "", {"t/"}},
      {"a foreign file: left, with the directories that hold it",
       {"--files", "1", "2", "2", "t/"},
       [](const TempDir& d) { write_file(d.at("t/w2/w1/keep"), "mine"); },
       1,
       "错误：有 2 个目录和 0 个文件未能删除，第一个是 t/w2|w1|：",
       {"t/", "t/w2/", "t/w2/w1/", "t/w2/w1/keep"}},
      {"paths past 260 characters",
       {"70", "1", deep + "/"},
       [](const TempDir&) {},
       0,
       "",
       {deep + "/"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(run_args(c.plan, dir.path()).status, 0) << c.what;
    c.change(dir);
    std::vector<std::string> args = c.plan;
    args.insert(args.begin(), "--remove");
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, c.status) << c.what << o.err;
    EXPECT_EQ(o.err.rfind(native(joined(c.err)), 0), 0u) << c.what << o.err;
    EXPECT_EQ(list_tree(dir.path()), c.left) << c.what;
  }
}

TEST(WtreeOperations, RemovingNeverFollowsALinkAndARerunAfterCtrlCFinishes) {
  if (program.windows) GTEST_SKIP() << "POSIX links and SIGINT";
  TempDir dir;
  std::filesystem::create_directory(dir.at("outside"));
  for (const char* name : {"precious", "w1", "f1"}) write_file(dir.at("outside/") + name, "keep");
  const std::vector<std::string> plan = {"--files", "2", "2", "80", "t/"};
  ASSERT_EQ(run_args(plan, dir.path()).status, 0);
  std::filesystem::remove_all(dir.at("t/w3"));
  std::filesystem::create_directory_symlink(dir.at("outside"), dir.at("t/w3"));
  std::vector<std::string> args = plan;
  args.insert(args.begin(), "--remove");
  const Outcome stopped =
      run_args(args, dir.path(), {.stderr_on_terminal = true, .interrupt_when_gone = "t/w1/w40/"});
  EXPECT_EQ(stopped.status, 128 + SIGINT) << stopped.err;
  EXPECT_NE(stopped.err.find(native("再次运行相同的命令即可删完")), std::string::npos)
      << stopped.err;
  const Outcome again = run_args(args, dir.path());
  // The link is not the plan's directory: left and reported, and never followed: what it leads
  // to is untouched, the names the plan gives there included.
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(
      again.err.rfind(native(joined("错误：有 1 个目录和 0 个文件未能删除，第一个是 t/w3|：")), 0),
      0u)
      << again.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("t/w3")));
  for (const char* name : {"precious", "w1", "f1"})
    EXPECT_EQ(read_file(dir.at("outside/") + name), "keep") << name;
  EXPECT_FALSE(std::filesystem::exists(dir.at("t/w1")));
}

// Sets an environment variable for the programs run while it lives.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~Environment() { unsetenv(name_); }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
};

TEST(WtreeArgs, JobsMakeTheSameTreeAndReportAsOneJob) {
  // Things in the way above the split, at it, below it, and where a file goes; the first in
  // depth-first order lies in the first subtrees, which a worker reaches after the others.
  const auto fixture = [](const TempDir& dir) {
    write_file(dir.at("t/w5"), "");
    write_file(dir.at("t/w2/w3"), "");
    std::filesystem::create_directories(dir.at("t/w1/w4/w6/f2"));
    write_file(dir.at("t/w6/w6/w1"), "");
    if (geteuid() != 0) {  // root writes where it likes
      std::filesystem::create_directories(dir.at("t/w3/w2"));
      std::filesystem::permissions(dir.at("t/w3/w2"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    }
  };
  const std::vector<std::string> args = {"--files", "2", "--file-size", "100", "3", "6", "t/"};
  TempDir single;
  fixture(single);
  const Outcome one = run_args(args, single.path());
  const std::vector<std::string> tree = list_tree(single.path());
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err.rfind(native("错误：有 "), 0), 0u) << one.err;
  EXPECT_NE(one.err.find(native(joined("第一个是 t/w1|w4|w6|f2："))), std::string::npos) << one.err;
  for (const char* jobs : {"2", "8", "dialogue"}) {
    TempDir dir;
    fixture(dir);
    Outcome o;
    if (std::string(jobs) == "dialogue") {
      const Environment env("WTREE_JOBS", "4");
      const std::vector<std::string> answers = {"--files", "2", "--file-size", "100"};
      o = run_args(answers, dir.path(), {}, "3 6 t/\n");
      EXPECT_EQ(o.out, native(asked + "生成中...\n")) << jobs;
    } else {
      std::vector<std::string> with = args;
      with.insert(with.begin(), {"--jobs", jobs});
      o = run_args(with, dir.path());
      EXPECT_EQ(o.out, "") << jobs;
    }
    EXPECT_EQ(o.status, one.status) << jobs;
    EXPECT_EQ(o.err, one.err) << jobs;
    EXPECT_EQ(list_tree(dir.path()), tree) << jobs;
    if (geteuid() != 0)
      std::filesystem::permissions(dir.at("t/w3/w2"), std::filesystem::perms::owner_all);
  }
  if (geteuid() != 0)
    std::filesystem::permissions(single.at("t/w3/w2"), std::filesystem::perms::owner_all);
}

TEST(WtreeArgs, NoKeyIsAwaitedWithRedirectedInput) {
  // Under wine or natively, with standard input from a pipe: the program ends by itself.
  TempDir dir;
  const Outcome o = run_args({"1", "1", "t/"}, dir.path(), {}, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  const Result r = wtree("1 1 u/\n", dir);
  EXPECT_EQ(r.outcome.out, native(whole));  // nothing after the dialogue's last line
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
