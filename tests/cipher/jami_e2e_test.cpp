// Runs the built jami command in a fresh directory and checks its output byte for byte, its
// exit status and the files it leaves. With --wine the Windows build runs under wine: its
// texts are expected in GBK with CRLF line ends, the bytes it carries unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cipher/jami.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

ProgramUnderTest program;  // the command that runs jami, from the command line

std::string native(const std::string& utf8) { return program.text(utf8); }

Outcome jami_run(const std::vector<std::string>& args, const std::string& input,
                 const TempDir& dir) {
  std::vector<std::string> argv = program.argv;
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, input, dir.path());
}

const std::string plain = std::string("line\r\nlone\n\x00zero\x1A", 18);

TEST(JamiE2e, EncryptDecryptAndCheckFiles) {
  TempDir dir;
  write_file(dir.path() + "/plain", plain);
  Outcome o = jami_run({"encrypt", "plain", "sealed"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_EQ(read_file(dir.path() + "/sealed"), jami::encryptFiveTimes(plain));

  o = jami_run({"check", "sealed"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  for (const char* not_sealed : {"plain", "missing"}) {
    o = jami_run({"check", not_sealed}, "", dir);
    EXPECT_EQ(o.status, 1) << not_sealed;
    EXPECT_EQ(o.out + o.err, "") << not_sealed;
  }
  // "-" is standard input.
  o = jami_run({"check", "-"}, jami::encryptFiveTimes(plain), dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  o = jami_run({"check", "-"}, plain, dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out + o.err, "");

  o = jami_run({"decrypt", "sealed", "back"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_EQ(read_file(dir.path() + "/back"), plain);

  // Standard input and output carry the bytes unchanged.
  o = jami_run({"decrypt", "sealed", "-"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, plain);
  o = jami_run({"encrypt", "-", "-"}, plain, dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, jami::encryptFiveTimes(plain));
  o = jami_run({"decrypt", "-", "again"}, jami::encryptFiveTimes(plain), dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(read_file(dir.path() + "/again"), plain);

  // The same file in and out.
  EXPECT_EQ(jami_run({"encrypt", "back", "back"}, "", dir).status, 0);
  EXPECT_EQ(read_file(dir.path() + "/back"), jami::encryptFiveTimes(plain));
  EXPECT_EQ(jami_run({"decrypt", "back", "back"}, "", dir).status, 0);
  EXPECT_EQ(read_file(dir.path() + "/back"), plain);
}

TEST(JamiE2e, FileFailures) {
  TempDir dir;
  write_file(dir.path() + "/empty", "");
  write_file(dir.path() + "/text", "not an envelope");
  write_file(dir.path() + "/out", "earlier");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"encrypt", "missing", "out"}, "无法打开输入文件: missing: "},  // and the reason
      {{"decrypt", "missing", "out"}, "无法打开输入文件: missing: "},
      {{"encrypt", "empty", "out"}, "输入文件为空\n"},
      {{"decrypt", "-", "out"}, "输入文件为空\n"},
      {{"decrypt", "text", "out"}, "文件可能已被篡改或不是有效的加密文件\n"},
      {{"encrypt", "text", "no/such/out"}, "无法打开输出文件: no/such/out: "},  // and the reason
      {{"decrypt", "text", "."}, "文件可能已被篡改或不是有效的加密文件\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = jami_run(c.args, "", dir);
    EXPECT_EQ(o.status, 1) << c.args[1];
    EXPECT_EQ(o.out, "") << c.args[1];
    if (c.err.ends_with(": ")) {
      EXPECT_TRUE(o.err.starts_with(native(c.err)) && o.err.size() > native(c.err).size() + 2 &&
                  o.err.find('\n') == o.err.size() - 1)
          << o.err;
    } else {
      EXPECT_EQ(o.err, native(c.err)) << c.args[1];
    }
    EXPECT_EQ(read_file(dir.path() + "/out"), "earlier");
  }
  EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"empty", "out", "text"}));
}

TEST(JamiE2e, HexTransport) {
  TempDir dir;
  Outcome o = jami_run({"encrypt-hex"}, "abc", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, native("050EB4E7CA9053C094\n"));
  EXPECT_EQ(o.err, "");

  o = jami_run({"decrypt-hex"}, " 050eb4e7ca9053c094\r\n\n", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "abc");
  EXPECT_EQ(o.err, "");

  // Every byte of the input, line ends included, and back unchanged.
  o = jami_run({"encrypt-hex"}, plain, dir);
  ASSERT_EQ(o.status, 0);
  o = jami_run({"decrypt-hex"}, o.out, dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, plain);

  for (const std::string bad :
       {"", "05", "0123456789ABCDEF", "050EB4E7CA9053C095", "05 0E", "050EB4E7CA9053C09"}) {
    o = jami_run({"decrypt-hex"}, bad, dir);
    EXPECT_EQ(o.status, 1) << bad;
    EXPECT_EQ(o.out, "") << bad;
    EXPECT_EQ(o.err, native("无法解密: 不是有效的加密文本\n")) << bad;
  }
  o = jami_run({"encrypt-hex"}, "", dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, native("输入为空\n"));
}

TEST(JamiE2e, SelfTest) {
  TempDir dir;
  const Outcome o = jami_run({"selftest"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, native("=== 测试加密解密功能 ===\n"
                          "测试1 - 基本字符串: 通过\n"
                          "测试2 - canDecryptHex验证有效密文: 通过\n"
                          "测试3 - canDecryptHex检测无效密文: 通过\n"
                          "测试4 - 检测篡改的密文: 通过\n"
                          "测试5 - 空字符串处理: 通过\n"
                          "测试6 - 长文本处理: 通过\n"));
  EXPECT_EQ(o.err, "");
}

TEST(JamiE2e, HelpVersionAndUsageErrors) {
  TempDir dir;
  Outcome o = jami_run({"--version"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, native("jami " WTREE_VERSION "\n"));
  o = jami_run({"--help"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(native("用法: jami")), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("decrypt-hex"), std::string::npos);
  o = jami_run({"encrypt", "--help"}, "", dir);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(native("用法: jami encrypt")), std::string::npos) << o.out;

  // Every help lists the exit statuses.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"encrypt", "--help"}, {"check", "-h"}}) {
    o = jami_run(args, "", dir);
    EXPECT_NE(o.out.find(native("退出状态")), std::string::npos) << args[0] << o.out;
  }

  // A usage error names what is wrong, then shows the usage.
  const struct {
    std::vector<std::string> args;
    std::string what;
  } usage_errors[] = {
      {{}, "缺少子命令"},
      {{"bogus"}, "没有这个子命令: bogus"},
      {{"--frobnicate"}, "没有这个选项: --frobnicate"},
      {{"encrypt"}, "缺少参数 IN"},
      {{"encrypt", "only-one"}, "缺少参数 OUT"},
      {{"check"}, "缺少参数 FILE"},
      {{"check", "a", "b"}, "多余的参数: b"},
      {{"decrypt", "-q", "a", "b"}, "没有这个选项: -q"},
      {{"encrypt", "--in=a", "b"}, "没有这个选项: --in=a"},
      {{"selftest", "extra"}, "多余的参数: extra"},
      {{"--version", "extra"}, "多余的参数: extra"},
      {{"--help", "encrypt"}, "多余的参数: encrypt"},
      {{"--version", "--", "x"}, "多余的参数: x"},
      {{"encrypt", "--", "a", "b", "c"}, "多余的参数: c"},
      {{"encrypt", "a", "--"}, "缺少参数 OUT"},
      {{"--"}, "缺少子命令"},
      // A switch takes no value, neither one that would turn it on nor off.
      {{"--help=1"}, "选项 --help 不带值"},
      {{"--version=x"}, "选项 --version 不带值"},
      {{"--version="}, "选项 --version 不带值"},
      {{"-h=0"}, "选项 -h 不带值"},
      {{"encrypt", "--help=0", "a", "b"}, "选项 --help 不带值"},
      {{"check", "-h1", "a"}, "选项 -h 不带值"},
      {{"selftest", "--version=1"}, "没有这个选项: --version=1"},  // the program's switch
  };
  for (const auto& c : usage_errors) {
    o = jami_run(c.args, "", dir);
    EXPECT_EQ(o.status, 2) << c.what;
    EXPECT_EQ(o.out, "") << c.what;
    EXPECT_TRUE(o.err.starts_with(native("用法错误: " + c.what + "\n"))) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find(native("用法: jami")), std::string::npos) << c.what;
  }
  EXPECT_TRUE(list_tree(dir.path()).empty());
}

// The language follows the user's locale (whether or not it is installed): the help with the
// note on switching, a usage error naming the word, the self-test's lines.
TEST(JamiE2e, TheLocaleChoosesTheLanguage) {
  const struct {
    const char* lang;
    std::vector<std::string> help, error, selftest;
  } cases[] = {
      {"C.UTF-8",
       {"用法: jami", "语言: 默认为中文."},
       {"用法错误: 没有这个子命令: bogus\n"},
       {"=== 测试加密解密功能 ===\n", "测试1 - 基本字符串: 通过\n"}},
      {"en_US.UTF-8",
       {"Usage: jami", "Language: Chinese by default;"},
       {"usage error: no such subcommand: bogus\n"},
       {"=== Testing encryption and decryption ===\n", "Test 1 - basic string: passed\n"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunOptions user;
    user.locale = {{"LANG", c.lang}};
    const auto ran = [&](const std::string& word) {
      std::vector<std::string> argv = program.argv;
      argv.push_back(word);
      return run_program(argv, "", dir.path(), user);
    };
    const Outcome help = ran("--help"), error = ran("bogus"), selftest = ran("selftest");
    for (const std::string& said : c.help)
      EXPECT_NE(help.out.find(native(said)), std::string::npos) << c.lang << help.out;
    EXPECT_EQ(error.status, 2) << c.lang;
    EXPECT_TRUE(error.err.starts_with(native(c.error[0]))) << c.lang << error.err;
    EXPECT_EQ(selftest.status, 0) << c.lang;
    for (const std::string& said : c.selftest)
      EXPECT_NE(selftest.out.find(native(said)), std::string::npos) << c.lang << selftest.out;
  }
}

// "--" ends the options wherever it stands: every word after it is an argument, a name that
// starts with '-' too; before the command, the command is the first word after it.
TEST(JamiE2e, DashDashEndsTheOptions) {
  const struct {
    std::vector<std::string> args;
    std::string output;
  } rows[] = {
      {{"encrypt", "--", "-x", "out"}, "out"}, {{"--", "encrypt", "-x", "out"}, "out"},
      {{"encrypt", "--", "-x", "--"}, "--"},   {{"encrypt", "./-x", "out", "--"}, "out"},
      {{"encrypt", "./-x", "--", "-y"}, "-y"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.output);
    TempDir dir;
    write_file(dir.path() + "/-x", plain);
    const Outcome o = jami_run(r.args, "", dir);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_file(dir.path() + "/" + r.output), jami::encryptFiveTimes(plain));
  }
}

// An empty output name is refused before any work, as a name that can't be opened.
TEST(JamiE2e, EmptyOutputNameIsJudgedFirst) {
  TempDir dir;
  write_file(dir.path() + "/in", plain);
  const Outcome o = jami_run({"encrypt", "in", ""}, "", dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.err.starts_with(native("无法打开输出文件: : "))) << o.err;
  EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"in"});
}

// Every command that writes to standard output fails when it can't: started without one, or
// with one that takes nothing (a device like the system's full one, made here). Status 1, one
// line with the system's reason, and nothing written anywhere else.
TEST(JamiE2e, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  const std::string sealed = jami::encryptFiveTimes(plain);
  write_file(dir.path() + "/plain", plain);
  write_file(dir.path() + "/sealed", sealed);
  const std::string full = dir.path() + "/full";
  const bool have_full = geteuid() == 0 && mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  const struct {
    std::vector<std::string> args;
    std::string input;
  } commands[] = {
      {{"encrypt-hex"}, "abc"},
      {{"decrypt-hex"}, "050EB4E7CA9053C094"},
      {{"selftest"}, ""},
      {{"encrypt", "plain", "-"}, ""},
      {{"decrypt", "sealed", "-"}, ""},
      {{"encrypt", "-", "-"}, "abc"},
      {{"--help"}, ""},
      {{"--version"}, ""},
      {{"decrypt", "--help"}, ""},
  };
  const std::vector<std::string> files = list_tree(dir.path());
  for (const bool closed : {true, false}) {
    if (!closed && !have_full) {
      std::cout << "[ SKIPPED  ] a full standard output: making a device needs root\n";
      continue;
    }
    SCOPED_TRACE(closed ? "closed" : "full");
    RunOptions options;
    options.stdout_closed = closed;
    if (!closed) options.stdout_path = full;
    const std::string reason = std::strerror(closed ? EBADF : ENOSPC);
    for (const auto& c : commands) {
      const Outcome o = run_program(
          [&] {
            std::vector<std::string> argv = program.argv;
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            return argv;
          }(),
          c.input, dir.path(), options);
      EXPECT_EQ(o.status, 1) << c.args[0];
      // The Windows build says it in the system's words (GBK).
      const std::string said = native("无法写入输出文件: -: ");
      if (program.windows) {
        EXPECT_TRUE(o.err.starts_with(said) && o.err.size() > said.size() + 2 &&
                    o.err.find('\n') == o.err.size() - 1)
            << c.args[0] << ": " << o.err;
      } else {
        EXPECT_EQ(o.err, said + reason + "\n") << c.args[0];
      }
      EXPECT_EQ(list_tree(dir.path()), files) << c.args[0];
    }
  }
}

// Output names at the system's limits work as any other: jami's own names beside them never
// pass a limit that the output's name does not. On Linux a name of 255 bytes is the longest;
// on Windows a path of 260 characters or more takes the extended-length form, and one of 253
// to 259 characters whose new file's name would pass 259. Each output is made, then replaced.
TEST(JamiE2e, OutputNamesAtTheLimits) {
  TempDir dir;
  write_file(dir.path() + "/plain", plain);
  const std::string sealed = jami::encryptFiveTimes(plain);
  if (!program.windows) {
    for (const std::size_t length : {240u, 241u, 255u, 256u}) {
      SCOPED_TRACE(length);
      const std::string name(length, 'n');
      for (int time = 0; time < 2; ++time) {
        const Outcome o = jami_run({"encrypt", "plain", name}, "", dir);
        if (length > 255) {  // the system's own limit
          EXPECT_EQ(o.status, 1);
          EXPECT_EQ(o.err, "无法打开输出文件: " + name + ": " + std::strerror(ENAMETOOLONG) + "\n");
          continue;
        }
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(read_file(dir.path() + "/" + name), sealed);
      }
      EXPECT_EQ(list_tree(dir.path()), (length > 255 ? std::vector<std::string>{"plain"}
                                                     : std::vector<std::string>{name, "plain"}));
      std::error_code ignored;
      std::filesystem::remove(dir.path() + "/" + name, ignored);
    }
    return;
  }
  // Under wine the directory is Z: followed by its path. The output is "out" in directories
  // of 200 characters at most (Linux's own limit for one name is 255 bytes).
  const std::size_t base = 2 + dir.path().size() + 1;
  for (const std::size_t length : {252u, 253u, 259u, 260u, 300u}) {
    SCOPED_TRACE(length);
    std::string path;
    for (std::size_t left = length - base - 3; left > 0;) {
      std::size_t part = left - 1 < 200 ? left - 1 : 200;
      if (left - part - 1 == 1) --part;  // never a last directory of no name
      path += std::string(part, static_cast<char>('a' + path.size() % 26)) + "/";
      left -= part + 1;
    }
    std::filesystem::create_directories(dir.path() + "/" + path);
    path += "out";
    ASSERT_EQ(base + path.size(), length);
    for (int time = 0; time < 2; ++time) {
      const Outcome o = jami_run({"encrypt", "plain", path}, "", dir);
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(read_file(dir.path() + "/" + path), sealed);
    }
    const std::string parent = dir.path() + "/" + path.substr(0, path.size() - 4);
    EXPECT_EQ(list_tree(parent), std::vector<std::string>{"out"});  // nothing left beside it
    std::filesystem::remove_all(dir.path() + "/" + path.substr(0, path.find('/')));
  }
}

// Windows' device names are written to, never replaced by a file.
TEST(JamiE2e, WindowsDevices) {
  if (!program.windows) GTEST_SKIP() << "device names are Windows'";
  TempDir dir;
  write_file(dir.path() + "/plain", plain);
  for (const char* device : {"NUL", "nul", "CON"}) {
    const Outcome o = jami_run({"encrypt", "plain", device}, "", dir);
    if (std::string(device) == "CON" && o.status != 0) {
      // Under wine without a console, CON can't be opened: still a device, never a file.
      EXPECT_TRUE(o.err.starts_with(native("无法打开输出文件: CON: "))) << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 0) << device;
    EXPECT_EQ(o.err, "") << device;
  }
  EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"plain"});
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
