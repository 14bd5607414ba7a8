// The file container, on real files in a fresh directory (native and under wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cipher/jami.h"
#include "cipher/texts.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// A fresh directory, removed with its contents at the end.
class Dir {
 public:
  Dir() {
    std::random_device rd;
    dir_ = (fs::temp_directory_path() / ("jami-test-" + std::to_string(rd()))).string();
    fs::create_directory(dir_);
  }
  ~Dir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  // Names in the directory: a failed write must leave no temporary file behind.
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }

 private:
  std::string dir_;
};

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
  const Dir d;
  const std::string fixtures[] = {
      std::string("\x00\x00\x01\x00", 4), "line one\r\nline two\r\n",         "lone\nline\nfeeds\n",
      "ends with EOF mark\x1A",           std::string("\x00\r\n\n\r\x1A", 6), "x",
  };
  for (const auto& plain : fixtures) {
    put(d.at("plain"), plain);
    ASSERT_TRUE(run([&] { return jami::encryptFile(d.at("plain"), d.at("sealed")); }).ok);
    const std::string sealed = slurp(d.at("sealed"));
    EXPECT_EQ(sealed.size(), plain.size() + 6);
    EXPECT_EQ(sealed[0], 0x05);
    EXPECT_EQ(sealed, jami::encryptFiveTimes(plain));
    EXPECT_TRUE(jami::isEncryptedFileValid(d.at("sealed")));
    const Captured r = run([&] { return jami::decryptFile(d.at("sealed"), d.at("back")); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err + r.out, "");
    EXPECT_EQ(slurp(d.at("back")), plain);
  }
  EXPECT_EQ(d.names(), (std::vector<std::string>{"back", "plain", "sealed"}));
}

TEST(File, SamePathTwiceAndRepeatable) {
  const Dir d;
  const std::string plain = "same path, in and out\r\n";
  put(d.at("f"), plain);
  ASSERT_TRUE(jami::encryptFile(d.at("f"), d.at("f")));
  const std::string once = slurp(d.at("f"));
  EXPECT_EQ(once, jami::encryptFiveTimes(plain));
  ASSERT_TRUE(jami::encryptFile(d.at("f"), d.at("f")));  // an envelope is a file like any other
  EXPECT_EQ(slurp(d.at("f")).size(), plain.size() + 12);
  ASSERT_TRUE(jami::decryptFile(d.at("f"), d.at("f")));
  EXPECT_EQ(slurp(d.at("f")), once);
  ASSERT_TRUE(jami::decryptFile(d.at("f"), d.at("f")));
  EXPECT_EQ(slurp(d.at("f")), plain);
  put(d.at("g"), plain);
  ASSERT_TRUE(jami::encryptFile(d.at("g"), d.at("g2")));
  EXPECT_EQ(slurp(d.at("g2")), once);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"f", "g", "g2"}));
}

TEST(File, Failures) {
  const Dir d;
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
    if (c.input != "<none>") put(d.at("in"), c.input);
    put(d.at("out"), "earlier output");
    const Captured r = run([&] {
      return c.encrypt ? jami::encryptFile(d.at("in"), d.at(c.output))
                       : jami::decryptFile(d.at("in"), d.at(c.output));
    });
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.err, c.message + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(slurp(d.at("out")), "earlier output") << c.what;
    if (c.input != "<none>") {
      EXPECT_EQ(slurp(d.at("in")), c.input) << c.what;
      const Captured v = run([&] { return jami::isEncryptedFileValid(d.at("in")); });
      EXPECT_EQ(v.ok, c.input == jami::encryptFiveTimes("text")) << c.what;
      EXPECT_EQ(v.err + v.out, "") << c.what;
    }
    EXPECT_EQ(d.names(), (c.input == "<none>" ? std::vector<std::string>{"out"}
                                              : std::vector<std::string>{"in", "out"}))
        << c.what;
  }
  EXPECT_FALSE(jami::isEncryptedFileValid(d.at("nothing here")));
}

TEST(File, EveryChangedByteOfAFileIsRefused) {
  const Dir d;
  put(d.at("p"), "short");
  ASSERT_TRUE(jami::encryptFile(d.at("p"), d.at("e")));
  const std::string sealed = slurp(d.at("e"));
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string bad = sealed;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    put(d.at("bad"), bad);
    EXPECT_FALSE(jami::isEncryptedFileValid(d.at("bad")));
    const Captured r = run([&] { return jami::decryptFile(d.at("bad"), d.at("p")); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, std::string(jami_text::tampered) + "\n");
    EXPECT_EQ(slurp(d.at("p")), "short");
  }
}

TEST(File, OutputThatIsADirectoryIsRefused) {
  const Dir d;
  put(d.at("in"), "text");
  fs::create_directory(d.at("sub"));
  const Captured r = run([&] { return jami::encryptFile(d.at("in"), d.at("sub")); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err.rfind(jami_text::cannot_open_output + d.at("sub"), 0), 0u) << r.err;
  EXPECT_TRUE(fs::is_directory(d.at("sub")));
}

}  // namespace
