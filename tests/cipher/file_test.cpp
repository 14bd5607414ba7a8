// The file container, on real files in a fresh directory (native and under wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cipher/jami.h"
#include "cipher/texts.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

struct Captured {
  bool ok;
  std::string err, out;
};

template <typename F>
Captured run(F f) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const bool ok = f();
  Captured r{ok, ::testing::internal::GetCapturedStderr(),
             ::testing::internal::GetCapturedStdout()};
  return r;
}

TEST(File, BytesSurviveAndSizesFit) {
  const TempDir d;
  const std::string fixtures[] = {
      std::string("\x00\x00\x01\x00", 4), "line one\r\nline two\r\n",         "lone\nline\nfeeds\n",
      "ends with EOF mark\x1A",           std::string("\x00\r\n\n\r\x1A", 6), "x",
  };
  for (const auto& plain : fixtures) {
    write_file(d.at("plain"), plain);
    ASSERT_TRUE(run([&] { return jami::encryptFile(d.at("plain"), d.at("sealed")); }).ok);
    const std::string sealed = read_file(d.at("sealed"));
    EXPECT_EQ(sealed.size(), plain.size() + 6);
    EXPECT_EQ(sealed[0], 0x05);
    EXPECT_EQ(sealed, jami::encryptFiveTimes(plain));
    EXPECT_TRUE(jami::isEncryptedFileValid(d.at("sealed")));
    const Captured r = run([&] { return jami::decryptFile(d.at("sealed"), d.at("back")); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err + r.out, "");
    EXPECT_EQ(read_file(d.at("back")), plain);
  }
  EXPECT_EQ(list_tree(d.path()), (std::vector<std::string>{"back", "plain", "sealed"}));
}

TEST(File, SamePathTwiceAndRepeatable) {
  const TempDir d;
  const std::string plain = "same path, in and out\r\n";
  write_file(d.at("f"), plain);
  ASSERT_TRUE(jami::encryptFile(d.at("f"), d.at("f")));
  const std::string once = read_file(d.at("f"));
  EXPECT_EQ(once, jami::encryptFiveTimes(plain));
  ASSERT_TRUE(jami::encryptFile(d.at("f"), d.at("f")));  // an envelope is a file like any other
  EXPECT_EQ(read_file(d.at("f")).size(), plain.size() + 12);
  ASSERT_TRUE(jami::decryptFile(d.at("f"), d.at("f")));
  EXPECT_EQ(read_file(d.at("f")), once);
  ASSERT_TRUE(jami::decryptFile(d.at("f"), d.at("f")));
  EXPECT_EQ(read_file(d.at("f")), plain);
  write_file(d.at("g"), plain);
  ASSERT_TRUE(jami::encryptFile(d.at("g"), d.at("g2")));
  EXPECT_EQ(read_file(d.at("g2")), once);
  EXPECT_EQ(list_tree(d.path()), (std::vector<std::string>{"f", "g", "g2"}));
}

TEST(File, Failures) {
  const TempDir d;
  std::string damaged = jami::encryptFiveTimes("a plain text");
  damaged[5] ^= 0x10;
  const struct {
    const char* what;
    bool encrypt;
    std::string input;   // content of "in"; "<none>" for no file
    std::string output;  // path below the directory
    std::string message;
  } cases[] = {
      {"missing input", true, "<none>", "out", jami_text::cannot_open_input + d.at("in")},
      {"missing input", false, "<none>", "out", jami_text::cannot_open_input + d.at("in")},
      {"empty input", true, "", "out", jami_text::input_empty},
      {"empty input", false, "", "out", jami_text::input_empty},
      {"no envelope", false, "plain text", "out", jami_text::tampered},
      {"tag alone", false, "\x05", "out", jami_text::tampered},
      {"envelope of nothing", false, std::string("\x05\x00", 2), "out", jami_text::tampered},
      {"damaged envelope", false, damaged, "out", jami_text::tampered},
      {"missing directory", true, "text", "no/such/out",
       jami_text::cannot_open_output + d.at("no/such/out")},
      {"missing directory", false, jami::encryptFiveTimes("text"), "no/out",
       jami_text::cannot_open_output + d.at("no/out")},
  };
  for (const auto& c : cases) {
    fs::remove(d.at("in"));
    if (c.input != "<none>") write_file(d.at("in"), c.input);
    write_file(d.at("out"), "earlier output");
    const Captured r = run([&] {
      return c.encrypt ? jami::encryptFile(d.at("in"), d.at(c.output))
                       : jami::decryptFile(d.at("in"), d.at(c.output));
    });
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.err, c.message + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(read_file(d.at("out")), "earlier output") << c.what;
    if (c.input != "<none>") {
      EXPECT_EQ(read_file(d.at("in")), c.input) << c.what;
      const Captured v = run([&] { return jami::isEncryptedFileValid(d.at("in")); });
      EXPECT_EQ(v.ok, c.input == jami::encryptFiveTimes("text")) << c.what;
      EXPECT_EQ(v.err + v.out, "") << c.what;
    }
    EXPECT_EQ(list_tree(d.path()), (c.input == "<none>" ? std::vector<std::string>{"out"}
                                                        : std::vector<std::string>{"in", "out"}))
        << c.what;
  }
  EXPECT_FALSE(jami::isEncryptedFileValid(d.at("nothing here")));
}

TEST(File, EveryChangedByteOfAFileIsRefused) {
  const TempDir d;
  write_file(d.at("p"), "short");
  ASSERT_TRUE(jami::encryptFile(d.at("p"), d.at("e")));
  const std::string sealed = read_file(d.at("e"));
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string bad = sealed;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    write_file(d.at("bad"), bad);
    EXPECT_FALSE(jami::isEncryptedFileValid(d.at("bad")));
    const Captured r = run([&] { return jami::decryptFile(d.at("bad"), d.at("p")); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, std::string(jami_text::tampered) + "\n");
    EXPECT_EQ(read_file(d.at("p")), "short");
  }
}

TEST(File, OutputThatIsADirectoryIsRefused) {
  const TempDir d;
  write_file(d.at("in"), "text");
  fs::create_directory(d.at("sub"));
  const Captured r = run([&] { return jami::encryptFile(d.at("in"), d.at("sub")); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err.rfind(jami_text::cannot_open_output + d.at("sub"), 0), 0u) << r.err;
  EXPECT_TRUE(fs::is_directory(d.at("sub")));
}

}  // namespace
