// wtree's command line: what it accepts, and the one line it says about what it doesn't.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/exit_status.h"

namespace {

// A suffix multiplies by a power of 1024, in either case for K, and the product must fit in 64
// bits: 17179869183G is 2^64 - 2^30 and passes, one G more is 2^64 and does not.
TEST(CommandLine, SizesTakePowersOf1024) {
  const struct {
    const char* text;
    // Empty when the text is refused, whether it is malformed or too large.
    std::optional<std::uint64_t> size;
    // Separates a well-formed number that is too large from text that is no size: 17179869184G
    // sets it, 4T and -1 do not.
    bool out_of_range;
  } cases[] = {
      {"0", 0, false},
      {"4096", 4096, false},
      {"4K", 4096, false},
      {"4k", 4096, false},
      {"3M", 3u << 20, false},
      {"2G", 2ull << 30, false},
      {"18446744073709551615", UINT64_MAX, false},
      {"18446744073709551616", std::nullopt, true},
      {"17179869184G", std::nullopt, true},  // 2^34 G = 2^64
      {"17179869183G", 17179869183ull << 30, false},
      {"", std::nullopt, false},
      {"K", std::nullopt, false},
      {"4KB", std::nullopt, false},
      {"-1", std::nullopt, false},
      {"1.5M", std::nullopt, false},
      {"4T", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a true left by 17179869184G can't carry over into 17179869183G,
    // which expects false.
    bool out_of_range = false;
    // Optionals are compared whole: an empty one equals only another empty one, so a refused text
    // can't pass for the size 0.
    EXPECT_EQ(parse_size(c.text, &out_of_range), c.size) << c.text;
    EXPECT_EQ(out_of_range, c.out_of_range) << c.text;
  }
}

// What one parse gave back, with everything it wrote to either stream, so a test can also check
// that a stream stayed empty.
struct Parsed {
  CommandLine command;
  std::string out, err;
};

// Takes the arguments by value because it puts the program's name in front of them; the caller's
// list, such as a row of a const table, stays as it was.
Parsed parse(std::vector<const char*> args) {
  // The parser gets a count and an array as main does, so slot 0 holds the name: {"2", "3"} is
  // passed with a count of 3. No null pointer follows the last argument, so the count alone marks
  // the end.
  args.insert(args.begin(), "wtree");
  std::ostringstream out, err;
  CommandLine c = parse_command_line(static_cast<int>(args.size()), args.data(), out, err);
  return {std::move(c), out.str(), err.str()};
}

TEST(CommandLine, TakesOptionsAndTheThreeValues) {
  // No arguments at all is a valid command line: options are present, with no values in them.
  const Parsed none = parse({});
  ASSERT_TRUE(none.command.options);
  EXPECT_TRUE(none.command.options->values.empty());

  // Mixes a value given as the next argument, one joined by '=', and switches placed before the
  // three values.
  const Parsed all =
      parse({"--files", "4", "--file-size=4K", "--sparse", "-n", "-v", "2", "-3", "my dir/"});
  ASSERT_TRUE(all.command.options) << all.err;
  const Options& o = *all.command.options;
  // "-3" starts with a dash yet is kept as a value, not read as a cluster of switches; the values
  // stay unconverted strings in the order given.
  EXPECT_EQ(o.values, (std::vector<std::string>{"2", "-3", "my dir/"}));
  EXPECT_EQ(o.files, 4);
  EXPECT_EQ(o.file_size, 4096u);
  EXPECT_TRUE(o.sparse && o.dry_run && o.verbose);

  const Parsed after_dashes = parse({"--", "1", "2", "--files"});  // a root named like an option
  ASSERT_TRUE(after_dashes.command.options) << after_dashes.err;
  // The "--" itself is not stored, so the third value is at index 2.
  EXPECT_EQ(after_dashes.command.options->values[2], "--files");

  // In -nvj4 the switches n and v come first and j takes the rest of the cluster, "4", as its
  // value. --files=-0 is accepted where --files=-1 is refused, and it is enough for --file-size,
  // which needs --files beside it.
  const Parsed clustered = parse({"-nvj4", "--file-size", "1K", "--files=-0", "2", "3", "-"});
  ASSERT_TRUE(clustered.command.options) << clustered.err;
  EXPECT_TRUE(clustered.command.options->dry_run && clustered.command.options->verbose);
  EXPECT_EQ(clustered.command.options->jobs, 4u);
  EXPECT_EQ(clustered.command.options->file_size, 1024u);
  EXPECT_EQ(clustered.command.options->values[2], "-");  // a root named "-"

  const Parsed phased = parse(
      {"--phases", "make,verify,remove", "--iterations", "3", "--json", "r.json", "2", "3", "r"});
  ASSERT_TRUE(phased.command.options) << phased.err;
  // The list is kept as separate operations in the order written.
  EXPECT_EQ(phased.command.options->phases,
            (std::vector<Operation>{Operation::make, Operation::verify, Operation::remove}));
  EXPECT_EQ(phased.command.options->iterations, 3u);
  EXPECT_EQ(phased.command.options->json, "r.json");

  // The phases of one kind, in their order, alone or beside the whole ones that do not cover
  // them.
  const struct {
    const char* list;
    std::vector<Operation> phases;
  } lists[] = {
      {"mkdir,create,stat,read,unlink,rmdir",
       {Operation::mkdir, Operation::create, Operation::stat, Operation::read, Operation::unlink,
        Operation::rmdir}},
      {"make,check,read,remove",
       {Operation::make, Operation::check, Operation::read, Operation::remove}},
      {"mkdir,rename,rmdir", {Operation::mkdir, Operation::rename, Operation::rmdir}},
      {"create,unlink", {Operation::create, Operation::unlink}},
  };
  // Gaps in the order are fine, as in "mkdir,rename,rmdir". "check" may stand beside "read", while
  // "verify,read" is among the refusals in UsageErrorsAreOneLine.
  for (const auto& l : lists) {
    const Parsed p = parse({"--phases", l.list, "2", "3", "r"});
    ASSERT_TRUE(p.command.options) << l.list << p.err;
    EXPECT_EQ(p.command.options->phases, l.phases) << l.list;
  }

  const Parsed only_options = parse({"--files", "2"});  // the dialogue, with files
  ASSERT_TRUE(only_options.command.options);
  // Zero values pass here, while one or two are refused as usage errors.
  EXPECT_TRUE(only_options.command.options->values.empty());
}

// Each row pins which complaint is made as well as the refusal. A short option is reported by its
// long name when its value is wrong (-n=0 names --dry-run), but an unknown letter in a cluster is
// named alone (-nq names -q). With both --sparse and --file-size lacking --files, --file-size is
// the one reported, though --sparse came first.
TEST(CommandLine, UsageErrorsAreOneLine) {
  const struct {
    std::vector<const char*> args;
    // Only the beginning is compared, so a row may stop before the part of the message that it
    // doesn't pin.
    std::string err;  // its start
  } cases[] = {
      {{"2"}, "错误：LEVELS CHILDREN ROOT 要么三个都给，要么都不给，这里只给了 1 个"},
      {{"2", "3"}, "错误：LEVELS CHILDREN ROOT 要么三个都给，要么都不给，这里只给了 2 个"},
      {{"2", "3", "r", "extra"}, "错误：无法识别的参数“extra”"},
      {{"--frobnicate", "2", "3", "r"}, "错误：无法识别的参数“--frobnicate”"},
      {{"--files", "x", "2", "3", "r"}, "错误：文件数（--files）无效：“x”不是整数"},
      {{"--files=-1"}, "错误：文件数（--files）无效：“-1”是负数，不能小于 0"},
      {{"--file-size", "4X"}, "错误：文件大小（--file-size）无效：“4X”不是字节数"},
      {{"--file-size", "99999999999999999999"},
       "错误：文件大小（--file-size）无效：“99999999999999999999”超过"},
      // A switch takes no value, whatever it says: none is read as a yes or a no.
      {{"--dry-run=0", "2", "3", "r"}, "错误：选项“--dry-run”不带值，这里给了“0”"},
      {{"--dry-run=false", "2", "3", "r"}, "错误：选项“--dry-run”不带值，这里给了“false”"},
      {{"--dry-run=", "2", "3", "r"}, "错误：选项“--dry-run”不带值，这里给了“”"},
      {{"-n=0", "2", "3", "r"}, "错误：选项“--dry-run”不带值，这里给了“0”"},
      {{"-vn=off", "2", "3", "r"}, "错误：选项“--dry-run”不带值，这里给了“off”"},
      {{"--verbose=0"}, "错误：选项“--verbose”不带值"},
      {{"--sparse=false"}, "错误：选项“--sparse”不带值"},
      {{"--help=1"}, "错误：选项“--help”不带值"},
      {{"--version=x"}, "错误：选项“--version”不带值"},
      // A value missing, empty or given twice; an option or a switch unknown.
      {{"--files"}, "错误：选项“--files”缺少值"},
      {{"-j"}, "错误：选项“--jobs”缺少值"},
      {{"--jobs=", "2", "3", "r"}, "错误：选项“--jobs”缺少值"},
      {{"--jobs", "", "2", "3", "r"}, "错误：选项“--jobs”缺少值"},
      {{"--files", "1", "--files=2", "2", "3", "r"}, "错误：选项“--files”只能给一次"},
      {{"-j2", "--jobs", "2"}, "错误：选项“--jobs”只能给一次"},
      {{"-x", "2", "3", "r"}, "错误：无法识别的参数“-x”"},
      {{"-nq", "2", "3", "r"}, "错误：无法识别的参数“-q”"},
      {{"--dry", "2", "3", "r"}, "错误：无法识别的参数“--dry”"},
      {{"--bogus=1", "2", "3", "r"}, "错误：无法识别的参数“--bogus”"},
      // One operation at a time, on the command line's tree; the phases' options with phases.
      {{"--check", "--remove", "2", "3", "r"},
       "错误：--check、--verify、--remove、--phases 只能给一个"},
      {{"--remove"}, "错误：检查、删除和计时阶段要在命令行给出 LEVELS CHILDREN ROOT"},
      {{"--iterations", "2", "2", "3", "r"}, "错误：选项“--iterations”要与 --phases 同用"},
      {{"--json", "r.json", "2", "3", "r"}, "错误：选项“--json”要与 --phases 同用"},
      {{"--dry-run", "--check", "2", "3", "r"}, "错误：--dry-run 只能用于生成或 --remove"},
      {{"--phases", "remove,make", "2", "3", "r"}, "错误：阶段（--phases）无效：“remove,make”"},
      {{"--phases", "make,make", "2", "3", "r"}, "错误：阶段（--phases）无效：“make,make”"},
      {{"--phases", "check,verify", "2", "3", "r"}, "错误：阶段（--phases）无效：“check,verify”"},
      // A whole phase and one of the kinds it does, or the kinds out of their order.
      {{"--phases", "make,create", "2", "3", "r"}, "错误：阶段（--phases）无效：“make,create”"},
      {{"--phases", "create,mkdir", "2", "3", "r"}, "错误：阶段（--phases）无效：“create,mkdir”"},
      {{"--phases", "verify,read", "2", "3", "r"}, "错误：阶段（--phases）无效：“verify,read”"},
      {{"--phases", "unlink,remove", "2", "3", "r"}, "错误：阶段（--phases）无效：“unlink,remove”"},
      {{"--phases", "rmdir,unlink", "2", "3", "r"}, "错误：阶段（--phases）无效：“rmdir,unlink”"},
      {{"--phases", "make", "--iterations", "0", "2", "3", "r"},
       "错误：遍数（--iterations）无效：“0”"},
      {{"--stall-after", "-1", "2", "3", "r"}, "错误：时间（--stall-after）无效：“-1”"},
      {{"--stall-after=86401", "2", "3", "r"}, "错误：时间（--stall-after）无效：“86401”"},
      {{"--stall-abort", "--stall-after", "00", "2", "3", "r"},
       "错误：--stall-abort 要看进展，不能与 --stall-after 0 同用"},
      {{"--stall-abort=1", "2", "3", "r"}, "错误：选项“--stall-abort”"},
      // What a file is like, without files.
      {{"--file-size", "4K", "2", "3", "r"}, "错误：选项“--file-size”要与 --files 同用"},
      {{"--sparse", "--file-size=1G", "2", "3", "r"}, "错误：选项“--file-size”要与 --files 同用"},
      {{"--sparse", "2", "3", "r"}, "错误：选项“--sparse”要与 --files 同用"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    // A refusal leaves the options empty, so there is nothing to run, and the status says how to
    // exit.
    EXPECT_FALSE(p.command.options) << c.err;
    EXPECT_EQ(p.command.status, exit_usage) << c.err;
    // Searching backwards from position 0 can match only there, so this means "starts with"; a
    // match further on gives npos and fails.
    EXPECT_EQ(p.err.rfind(c.err, 0), 0u) << p.err;
    // Exactly one newline: a message without its line end fails as surely as one that runs to two
    // lines.
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    // Complaints go to the error stream alone, so redirected output doesn't pick them up.
    EXPECT_EQ(p.out, "");
  }
}

// Help and version leave the options empty just as a usage error does; only the status,
// exit_success instead of exit_usage, tells the caller which it was.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const Parsed help = parse({"--help"});
  EXPECT_FALSE(help.command.options);
  EXPECT_EQ(help.command.status, exit_success);
  // Looks for landmarks, not the whole text, so the help can be reworded as long as these options,
  // headings and terms remain.
  for (const char* part : {"--files", "--file-size", "--sparse", "--dry-run", "--version", "f1、f2",
                           "退出状态", "示例", "LEVELS", ">>"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.command.status, exit_success);
  // Checks the name and the space after it, leaving the version number free to change.
  EXPECT_EQ(version.out.rfind("wtree ", 0), 0u) << version.out;
}

}  // namespace
