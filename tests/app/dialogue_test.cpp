// The dialogue end to end against the fake platform layers: what it writes, what it makes, and
// when it refuses or stops. The Windows build compiles this file's texts to GBK, as the
// program's, so it includes nothing whose own literals GBK can't encode.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "app/command_line.h"
#include "app/run.h"
#include "base/system_error.h"
#include "tests/support/fake_fs.h"
#include "tests/support/fake_platform.h"
#include "tree/jobs.h"
#include "tree/sink.h"

namespace {

// The three questions run together because the answers come from a string stream: no typed newline
// is echoed after ">>", so the next question follows it directly.
const std::string questions =
    "请输入你想要堆叠的层数\n>>请输入你想要输出的文件的数量\n>>请输入你想要输出的位置\n>>";

// The fakes hold program-wide state, so the fixture clears it on both sides of a test, and tests
// with a table clear it again before a row.
class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }  // no Ctrl-C left for the tests after
  static void reset() {
    fake::reset();
    fake_fs::reset();
    // In GBK the character takes two bytes, which with the closing null makes 3; in UTF-8 it takes
    // three, which makes 4. The fake is told which encoding to expect.
    fake_fs::state().gbk = sizeof("中") == 3;  // answers are cut as this build's texts are encoded
  }
  static fake_fs::State& fs() { return fake_fs::state(); }

  struct Run {
    int status;
    std::string out, err;
  };
  // Runs the whole dialogue on the given input and keeps both streams apart, so that a test can
  // tell answers from errors.
  static Run run(const std::string& input) {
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
  // D: was there before; the run adds D:/out, 3 directories in it and 9 below those, 14 in all.
  EXPECT_EQ(fs().dirs.size(), 1u + 1 + 3 + 9);
  // Stops the test before the indexing below could run past the end. More console calls may follow
  // these three.
  ASSERT_GE(fake::state().console.size(), 3u);
  EXPECT_EQ(fake::state().console[0], "size 50x25");
  EXPECT_EQ(fake::state().console[1], "title 文件");
  EXPECT_EQ(fake::state().console[2], "attr 15");
}

TEST_F(Dialogue, TheRootIsTheRestOfItsLine) {
  const struct {
    // Each root ends in a separator once its blanks are trimmed, so w1 is made inside it. Without
    // one, the name would be glued on, as in "my dirw1". The line "next" must be left out of the
    // root.
    const char* input;
    const char* root;  // as made, normalised
  } cases[] = {
      {"1 1 my dir\\\n", "my dir"},
      {"1 1   my dir\\ \t\r\nnext", "my dir"},
      {"1\n1\n\n \t \n  D:\\My Files\\ \n", "D:/My Files"},
      {"1 1 last line without an end\\", "last line without an end"},
  };
  for (const auto& c : cases) {
    reset();
    const Run r = run(c.input);
    EXPECT_EQ(r.status, exit_success) << c.input;
    EXPECT_TRUE(fs().dirs.count(std::string(c.root) + "/w1")) << c.input;
  }
}

TEST_F(Dialogue, BadAnswersAreRefusedAndNothingIsMade) {
  // The cut counts characters, not bytes: 40 x, 2 Chinese characters and 22 y make 64 in either
  // encoding, and no character is split.
  const std::string long_word = std::string(40, 'x') + "中文" + std::string(100000, 'y');
  const struct {
    // The escape character of an answer comes back in the message as the text \x1B, so a quoted
    // answer can't act on the terminal.
    std::string input, err;
  } cases[] = {
      {"", "错误：缺少层数：输入已结束\n"},
      {"x 1 r", "错误：层数无效：“x”不是整数\n"},
      {"-1 1 r", "错误：层数无效：“-1”是负数，不能小于 0\n"},
      {"2147483648 1 r", "错误：层数无效：“2147483648”超出 -2147483648 到 2147483647 的范围\n"},
      {"1", "错误：缺少文件的数量：输入已结束\n"},
      {"1 3.5 r", "错误：文件的数量无效：“3.5”不是整数\n"},
      {"1 2", "错误：缺少输出位置：输入已结束\n"},
      {"1 2 \n \t\n", "错误：缺少输出位置：输入已结束\n"},
      {"\x1b[2J 1 r", "错误：层数无效：“\\x1B[2J”不是整数\n"},
      // A long answer is cut to 64 characters.
      {long_word + " 1 r",
       "错误：层数无效：“" + std::string(40, 'x') + "中文" + std::string(22, 'y') + "…”不是整数\n"},
  };
  for (const auto& c : cases) {
    reset();
    const Run r = run(c.input);
    EXPECT_EQ(r.status, exit_usage) << c.input.substr(0, 20);
    EXPECT_EQ(r.err, c.err) << c.input.substr(0, 20);
    // The fake's list of calls is empty, so the refusal came before the first attempt to make
    // something; the progress text must be absent too.
    EXPECT_TRUE(fs().calls.empty()) << c.input.substr(0, 20);
    EXPECT_EQ(r.out.find("生成中"), std::string::npos) << c.input.substr(0, 20);
  }
}

TEST_F(Dialogue, TreesThatCannotFitAreRefusedBeforeAnythingIsMade) {
  fs().path_limit = 16;
  Run r = run("3 10 root\\");  // 5 + 3 * 4 - 1 = 16 characters: fits
  EXPECT_EQ(r.status, exit_success);
  // The first run made directories, and its calls must be gone before the second run's list is
  // checked to be empty.
  reset();
  fs().path_limit = 16;
  // One character more than the root above: 6 + 3 * 4 - 1 = 17, just over the limit. "w10" is the
  // longest name, three characters and a separator.
  r = run("3 10 roots\\");
  EXPECT_EQ(r.status, exit_usage);
  EXPECT_EQ(r.err, "错误：路径过长：最深的目录路径有 17 个字符，超过系统能处理的上限 16 个字符\n");
  EXPECT_EQ(r.out, questions);
  EXPECT_TRUE(fs().calls.empty());
}

TEST_F(Dialogue, DirectoriesNotMadeAreReportedWithStatus1) {
  fs().dirs = {"out"};
  // Four are missing although two are refused: out/w1/w2, out/w2, and the two children that out/w2
  // would have held. The first in walk order is the one named.
  fs().refuse = {{"out/w1/w2", 13}, {"out/w2", 13}};
  const Run r = run("2 2 out\\");
  EXPECT_EQ(r.status, exit_failure);
  EXPECT_EQ(r.out, questions + "生成中...\n");
  // The reason is built with describe() instead of being written out, since its wording belongs to
  // the system.
  EXPECT_EQ(r.err, "错误：有 4 个目录未能创建，第一个是 out\\w1\\w2\\：" + describe({13}) + "\n");
  // A sibling of a refused directory is still there: one failure doesn't end the walk.
  EXPECT_TRUE(fs().dirs.count("out/w1/w1"));
}

TEST_F(Dialogue, ALongFailedPathIsShownByItsEnds) {
  // The same path in two spellings: the fake's normalised one with slashes, and the one the
  // message shows, with backslashes and a closing separator.
  std::string file = "r", first = "r\\";
  for (int i = 0; i < 22; ++i) {
    file += "/w1";
    first += "w1\\";
  }
  // A plain file stands where the 22nd level belongs, so levels 22 to 30 can't be made: 9
  // directories, one a level.
  fs().files = {file};
  const Run r = run("30 1 r\\");
  EXPECT_EQ(r.status, exit_failure);
  // 2 + 22 * 3 = 68 characters, past the 64 that are shown. The tail starts at 36 because 68 - 32
  // = 36.
  ASSERT_EQ(first.size(), 68u);  // 32 characters from the start, 32 from the end
  EXPECT_EQ(r.err, "错误：有 9 个目录未能创建，第一个是 " + first.substr(0, 32) + "…" +
                       first.substr(36) + "：" + describe({fake_fs::not_a_dir}) + "\n");
}

TEST_F(Dialogue, LostStandardOutputIsAFailure) {
  fs().dirs = {"r"};
  std::istringstream in("1 2 r\\");
  std::ostringstream err;
  // A stream without a buffer is in a failed state from the start, which stands in for a closed or
  // full standard output.
  std::ostream out(nullptr);  // every write fails
  const int status = dialogue(in, out, err);
  const std::string said = err.str();
  EXPECT_EQ(status, exit_failure);
  // Only the start is compared, as the reason after it depends on the system.
  EXPECT_EQ(said.rfind("错误：无法写入标准输出：", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  EXPECT_TRUE(fs().dirs.count("r/w2"));  // the work is done all the same
}

TEST_F(Dialogue, CtrlCStopsTheWalkAndSaysHowMuchWasMade) {
  fs().dirs = {"r"};
  fake::state().interrupted = true;  // Ctrl-C has come: the walk must notice it soon
  std::istringstream in("3 10 r\\");
  std::ostringstream out, err;
  // The caller ends the process as interrupted, once it has put the console back.
  EXPECT_EQ(dialogue(in, out, err), exit_interrupted);
  // The directory r was there before the run, so it isn't counted as made.
  const std::size_t made = fs().dirs.size() - 1;
  EXPECT_GT(made, 0u);
  // The full tree has 10 + 100 + 1000 = 1110 directories. The exact stopping point is left open,
  // but it must come before half of them.
  EXPECT_LT(made, 1110u / 2);
  // The count in the message has to agree with what the fake holds, so interrupted work is
  // reported exactly.
  EXPECT_EQ(err.str(), "错误：已中断：已生成 " + std::to_string(made) +
                           " 个目录（共 1110 个），再次运行相同的回答即可完成\n");
  EXPECT_EQ(out.str(), questions + "生成中...\n");
}

TEST_F(Dialogue, AQuickWalkShowsNoProgressLineEvenOnATerminal) {
  // The line appears once a walk has run a second (the end-to-end tests show it); a walk done
  // sooner, as every walk on the fake is, leaves standard error as it was.
  for (const bool terminal : {false, true}) {
    reset();
    fake::state().err_terminal = terminal;
    // 101 + 101 * 101 directories, not counting r itself.
    const Run r = run("2 101 r\\");  // 10,302 directories
    EXPECT_EQ(r.status, exit_success);
    EXPECT_EQ(r.err, "") << terminal;
  }
}

// The same runs with values from the command line: nothing asked, nothing said on success.
class Arguments : public Dialogue {
 protected:
  // Calls run_wtree, which takes values from the options, and still passes an input stream, so a
  // test can show whether it is read.
  static Run run_with(const Options& options, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = run_wtree(options, in, out, err);
    return {status, out.str(), err.str()};
  }
  static Options values(std::string levels, std::string children, std::string root) {
    Options o;
    o.values = {std::move(levels), std::move(children), std::move(root)};
    return o;
  }
};

TEST_F(Arguments, MakeWhatTheSameAnswersMakeAndAskNothing) {
  const struct {
    const char* answers;
    Options options;
  } cases[] = {
      {"2 3 out\\\n", values("2", "3", "out\\")},
      {"1 2 my dir/\n", values("1", "2", "  my dir/ ")},
      {"0 -4 r\n", values("0", "-4", "r")},
      {"3 0 r\\\n", values("3", "0", "r\\")},
  };
  for (const auto& c : cases) {
    reset();
    const Run asked = run(c.answers);
    // This copies the set. A reference would show the emptied state after the reset below, and the
    // comparison would prove nothing.
    const auto made = fs().dirs;
    reset();
    // The input holds answers for a different tree; if they were read, the directories would not
    // match those of the dialogue.
    const Run given = run_with(c.options, "9 9 nothing\n");
    EXPECT_EQ(given.status, asked.status) << c.answers;
    EXPECT_EQ(given.out, "") << c.answers;
    EXPECT_EQ(given.err, "") << c.answers;
    EXPECT_EQ(fs().dirs, made) << c.answers;
    // The console keeps its size, title and colours.
    EXPECT_EQ(fake::state().console, std::vector<std::string>{"catch interrupts"}) << c.answers;
  }
}

TEST_F(Arguments, BadValuesAreRefusedInOneLineAndNothingIsMade) {
  const struct {
    // An empty number is called "not an integer" here, although parse_int reports it as missing:
    // the words about ended input suit only the dialogue. A root of blanks is empty once trimmed.
    Options options;
    std::string err;
  } cases[] = {
      {values("x", "1", "r"), "错误：层数无效：“x”不是整数\n"},
      {values("", "1", "r"), "错误：层数无效：“”不是整数\n"},
      {values("-1", "1", "r"), "错误：层数无效：“-1”是负数，不能小于 0\n"},
      {values("1", "2147483648", "r"),
       "错误：文件的数量无效：“2147483648”超出 -2147483648 到 2147483647 的范围\n"},
      {values("1", "1", " \t"), "错误：输出位置（ROOT）是空的（用法见 wtree --help）\n"},
  };
  for (const auto& c : cases) {
    reset();
    const Run r = run_with(c.options);
    EXPECT_EQ(r.status, exit_usage) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs().calls.empty()) << c.err;
  }
}

TEST_F(Arguments, DryRunShowsThePlanAndMakesNothing) {
  fsys::Capacity c;
  // Chosen to lie between the two cases: 3 + 9 = 12 directories fit, while 4 + 16 = 20 are one too
  // many.
  c.free_inodes = 19;
  c.total_inodes = 1000;
  c.free_bytes = 1 << 20;
  c.total_bytes = 1 << 30;
  c.unit = 4096;
  const struct {
    const char* what;
    Options options;
    int status;
    std::string out, err;
  } cases[] = {
      {"fits", values("2", "3", "t/"), exit_success,
       "目录：12 个\n最深的路径：7 个字符\n可用索引节点：19 个\n可用空间：1048576 字节\n可以生成\n",
       ""},
      {"too many", values("2", "4", "t/"), exit_usage,
       "目录：20 个\n最深的路径：7 个字符\n可用索引节点：19 个\n可用空间：1048576 字节\n不能生成\n",
       "错误：目录过多：需要创建 20 个目录，但文件系统只剩 19 个可用的索引节点\n"},
  };
  for (const auto& k : cases) {
    reset();
    fs().capacity = c;
    Options o = k.options;
    o.dry_run = true;
    const Run r = run_with(o);
    EXPECT_EQ(r.status, k.status) << k.what;
    // The plan goes to standard output even when the tree is refused; the reason goes to standard
    // error.
    EXPECT_EQ(r.out, k.out) << k.what;
    EXPECT_EQ(r.err, k.err) << k.what;
    EXPECT_TRUE(fs().calls.empty()) << k.what;
  }
}

// What the system tells of the place without anything made: where the walk would fail first.
TEST_F(Arguments, DryRunJudgesTheRootsPlace) {
  const struct {
    const char* what;
    // With a separator at its end the root is a directory of its own; without it, its last part is
    // glued to the first level's names, so f/t begins with f/tw1.
    const char* root;
    // A read-only directory matters only while something has to be made in it: with ro/t already
    // there, the same root passes.
    std::set<std::string> files, dirs, read_only;  // what is there
    // Maps a path to the error met there, which is how the rows describe a dangling link or a
    // loop.
    std::map<std::string, int> broken;
    std::string err;  // empty: it can be made
  } cases[] = {
      {"the root is a file",
       "t/",
       {"t"},
       {},
       {},
       {},
       "错误：无法创建 t/w1：" + describe({fake_fs::not_a_dir})},
      {"the root is a dangling link",
       "t/",
       {},
       {},
       {},
       {{"t", fake_fs::no_entry}},
       "错误：无法创建 t/：" + describe({fake_fs::no_entry})},
      {"the root is a link loop",
       "t/",
       {},
       {},
       {},
       {{"t", fake_fs::link_loop}},
       "错误：无法创建 t/w1：" + describe({fake_fs::link_loop})},
      {"a glued root in a file",
       "f/t",
       {"f"},
       {},
       {},
       {},
       "错误：无法创建 f/tw1：" + describe({fake_fs::not_a_dir})},
      {"the root goes in a directory that can't be written",
       "ro/t/",
       {},
       {"ro"},
       {"ro"},
       {},
       "错误：无法创建 ro/t/：" + describe({fake_fs::denied})},
      {"a tree begun there", "ro/t/", {}, {"ro", "ro/t", "ro/t/w1"}, {"ro"}, {}, ""},
      {"nothing there yet", "new/t/", {}, {}, {}, {}, ""},
  };
  for (const auto& k : cases) {
    reset();
    fs().files = k.files;
    fs().dirs = k.dirs;
    fs().read_only = k.read_only;
    fs().broken = k.broken;
    Options o = values("2", "3", k.root);
    o.dry_run = true;
    const Run r = run_with(o);
    // An empty expected message decides three things at once: the status, the last line of the
    // plan and a silent standard error.
    EXPECT_EQ(r.status, k.err.empty() ? exit_success : exit_usage) << k.what;
    EXPECT_TRUE(r.out.ends_with(k.err.empty() ? "可以生成\n" : "不能生成\n")) << k.what << r.out;
    EXPECT_EQ(r.err, k.err.empty() ? "" : k.err + "\n") << k.what;
    EXPECT_TRUE(fs().calls.empty()) << k.what;
  }
}

TEST_F(Arguments, FilesAreMadeCheckedAndReported) {
  fsys::Capacity c;
  c.free_inodes = 1000;
  c.total_inodes = 1000;
  c.free_bytes = 10 * 4096;
  c.total_bytes = 1 << 30;
  c.unit = 4096;
  Options o = values("1", "3", "t/");
  o.files = 2;
  // Three leaves with two files make 6 files. One byte over 4096 costs a second unit, so they need
  // 12 * 4096 = 49152 bytes against 40960 free.
  o.file_size = 4097;  // two units each: 12 units, more than the 10 free
  fs().capacity = c;
  Run r = run_with(o);
  EXPECT_EQ(r.status, exit_usage);
  EXPECT_EQ(r.err, "错误：空间不足：这棵树至少占用 49152 字节，但文件系统只剩 40960 字节\n");
  EXPECT_TRUE(fs().calls.empty());

  o.file_size = 4096;  // six units: fits
  o.dry_run = true;
  r = run_with(o);
  EXPECT_EQ(r.status, exit_success);
  // The deepest path is now a file's, such as t/w1/f1, at 7 characters. The least space, 6 * 4096
  // = 24576, counts the files alone.
  EXPECT_EQ(r.out,
            "目录：3 个\n文件：6 个，每个 4096 字节\n数据：24576 字节\n最深的路径：7 个字符\n"
            "至少占用：24576 字节\n可用索引节点：1000 个\n可用空间：40960 字节\n可以生成\n");

  o.dry_run = false;
  fs().refuse = {{"t/w2/f1", 13}};
  r = run_with(o);
  EXPECT_EQ(r.status, exit_failure);
  EXPECT_EQ(r.err,
            "错误：有 0 个目录和 1 个文件未能创建，第一个是 t/w2\\f1：" + describe({13}) + "\n");
  // Five of the six files have a size recorded; the refused one has none.
  EXPECT_EQ(fs().sizes.size(), 5u);

  o.verbose = true;
  // There is no reset here: the rerun works on the tree left by the run above, so it makes the one
  // missing file and finds the other five.
  fs().refuse.clear();
  r = run_with(o);
  EXPECT_EQ(r.status, exit_success);
  // What this run made (the file refused before), and what it found there.
  EXPECT_EQ(
      r.out.rfind("已生成 0 个目录和 1 个文件（4096 字节数据），已存在 3 个目录和 5 个文件，用时 ",
                  0),
      0u)
      << r.out;
}

// An interrupt that comes once the walk has done everything (after its last look, or while the
// file system is synced after a phase) stops the run, but says that the work is done, not to run
// it again; the phase's record is done.
TEST_F(Arguments, AnInterruptAfterTheWorkSaysItIsDone) {
  const WalkTree whole_then_interrupted = [](const Plan& plan, Operation op, TreeSink& sink,
                                             std::uint32_t jobs) {
    walk_tree_jobs(plan, op, sink, jobs);
    fake::state().interrupted = true;
  };
  for (const bool phases : {false, true}) {
    fs().dirs = {"r"};
    for (int i = 1; i <= 3; ++i) {
      fs().dirs.insert("r/w" + std::to_string(i));
      for (int j = 1; j <= 3; ++j)
        fs().dirs.insert("r/w" + std::to_string(i) + "/w" + std::to_string(j));
    }
    fake::state().interrupted = false;
    Options o = values("2", "3", "r/");
    if (phases)
      o.phases = {Operation::remove};
    else
      o.op = Operation::remove;
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(run_wtree(o, in, out, err, whole_then_interrupted), exit_interrupted) << phases;
    EXPECT_EQ(err.str(),
              "错误：已中断：remove 已做完（12 个目录和文件，共 12 "
              "个），中断在其后到达，没有再开始什么\n")
        << phases;
    EXPECT_EQ(fs().dirs, (std::set<std::string>{"r"}));
  }
}

TEST_F(Arguments, CtrlCCountsFiles) {
  fs().dirs = {"r"};
  fake::state().interrupted = true;
  Options o = values("2", "10", "r/");
  o.files = 3;
  const Run r = run_with(o);
  EXPECT_EQ(r.status, exit_interrupted);
  // 10 + 100 = 110 directories, and 3 files in each of the 100 leaves, make 410. How many were
  // made before the stop isn't fixed, so only the total is looked for.
  EXPECT_NE(r.err.find("个目录和文件（共 410 个）"), std::string::npos) << r.err;
}

}  // namespace
