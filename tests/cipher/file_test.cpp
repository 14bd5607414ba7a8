// The file container, on real files in a fresh directory (native and under wine).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/message.h"
#include "cipher/command.h"
#include "cipher/jami.h"
#include "cipher/cipher_texts.h"
#include "tests/cipher/helpers.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

TEST(File, BytesSurviveAndSizesFit) {
  const TempDir d;
  const std::string fixtures[] = {
      std::string("\x00\x00\x01\x00", 4), "line one\r\nline two\r\n",         "lone\nline\nfeeds\n",
      "ends with EOF mark\x1A",           std::string("\x00\r\n\n\r\x1A", 6), "x",
  };
  for (const auto& plain : fixtures) {
    write_file(d.at("plain"), plain);
    ASSERT_TRUE(capture([&] { return jami::encryptFile(d.at("plain"), d.at("sealed")); }).ok);
    const std::string sealed = read_file(d.at("sealed"));
    EXPECT_EQ(sealed.size(), plain.size() + 6);
    EXPECT_EQ(sealed[0], 0x05);
    EXPECT_EQ(sealed, jami::encryptFiveTimes(plain));
    EXPECT_TRUE(jami::isEncryptedFileValid(d.at("sealed")));
    const Captured r = capture([&] { return jami::decryptFile(d.at("sealed"), d.at("back")); });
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
  const std::string sealed = jami::encryptFiveTimes("text");
  auto changed = [&](std::size_t at) {
    std::string s = sealed;
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
  };
  // The system's reason follows; its words differ between systems.
  const std::string cannot_open_input = message(jami_text::cannot_open_input, {d.at("in"), ""});
  auto cannot_open_output = [&](const std::string& path) {
    return message(jami_text::cannot_open_output, {d.at(path), ""});
  };
  const struct {
    const char* what;
    bool encrypt;
    std::string input;   // content of "in"; "<none>" for no file
    std::string output;  // path below the directory
    std::string message;
  } cases[] = {
      {"missing input", true, "<none>", "out", cannot_open_input},
      {"missing input", false, "<none>", "out", cannot_open_input},
      {"empty input", true, "", "out", jami_text::input_empty},
      {"empty input", false, "", "out", jami_text::input_empty},
      {"no envelope", false, "plain text", "out", jami_text::tampered},
      {"tag alone", false, "\x05", "out", jami_text::tampered},
      {"envelope of nothing", false, std::string("\x05\x00", 2), "out", jami_text::tampered},
      {"tag changed", false, changed(0), "out", jami_text::tampered},
      {"body changed", false, changed(3), "out", jami_text::tampered},
      {"parity byte changed", false, changed(sealed.size() - 1), "out", jami_text::tampered},
      {"missing directory", true, "text", "no/such/out", cannot_open_output("no/such/out")},
      {"missing directory", false, sealed, "no/out", cannot_open_output("no/out")},
  };
  for (const auto& c : cases) {
    fs::remove(d.at("in"));
    if (c.input != "<none>") write_file(d.at("in"), c.input);
    write_file(d.at("out"), "earlier output");
    const Captured r = capture([&] {
      return c.encrypt ? jami::encryptFile(d.at("in"), d.at(c.output))
                       : jami::decryptFile(d.at("in"), d.at(c.output));
    });
    EXPECT_FALSE(r.ok) << c.what;
    if (c.message.ends_with(": ")) {  // a reason follows
      EXPECT_TRUE(r.err.starts_with(c.message) && r.err.size() > c.message.size() + 1) << r.err;
    } else {
      EXPECT_EQ(r.err, c.message + "\n") << c.what;
    }
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(read_file(d.at("out")), "earlier output") << c.what;
    if (c.input != "<none>") {
      EXPECT_EQ(read_file(d.at("in")), c.input) << c.what;
      const Captured v = capture([&] { return jami::isEncryptedFileValid(d.at("in")); });
      EXPECT_EQ(v.ok, c.input == sealed) << c.what;
      EXPECT_EQ(v.err + v.out, "") << c.what;
    }
    EXPECT_EQ(list_tree(d.path()), (c.input == "<none>" ? std::vector<std::string>{"out"}
                                                        : std::vector<std::string>{"in", "out"}))
        << c.what;
  }
  EXPECT_FALSE(jami::isEncryptedFileValid(d.at("nothing here")));
}

TEST(File, OutputThatIsADirectoryIsRefused) {
  const TempDir d;
  write_file(d.at("in"), "text");
  fs::create_directory(d.at("sub"));
  const Captured r = capture([&] { return jami::encryptFile(d.at("in"), d.at("sub")); });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.err.starts_with(message(jami_text::cannot_open_output, {d.at("sub"), ""})))
      << r.err;
  EXPECT_TRUE(fs::is_directory(d.at("sub")));
}

// The forms for commands, with files at both ends (the standard streams are the end-to-end
// tests' part).
TEST(File, CommandForms) {
  const TempDir d;
  const jami_command::End plain{d.at("plain")}, sealed{d.at("sealed")}, missing{d.at("no/such")};
  ASSERT_TRUE(jami_command::write_all(plain, std::string("bytes\r\n\x00", 8)));
  EXPECT_EQ(read_file(plain.path), std::string("bytes\r\n\x00", 8));
  ASSERT_TRUE(jami_command::encrypt_file(plain, sealed));
  EXPECT_EQ(jami_command::read_all(sealed),
            jami::encryptFiveTimes(std::string("bytes\r\n\x00", 8)));
  ASSERT_TRUE(jami_command::decrypt_file(sealed, sealed));
  EXPECT_EQ(jami_command::read_all(sealed), read_file(plain.path));

  ASSERT_TRUE(jami_command::write_line(plain, "one line"));
  const std::string line = read_file(plain.path);
  EXPECT_TRUE(line == "one line\n" || line == "one line\r\n") << line;

  Captured r = capture([&] { return jami_command::read_all(missing).has_value(); });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.err.starts_with(message(jami_text::cannot_open_input, {missing.path, ""})) &&
              r.err.size() > message(jami_text::cannot_open_input, {missing.path, ""}).size() + 1)
      << r.err;
  r = capture([&] { return jami_command::write_all(missing, "x"); });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.err.starts_with(message(jami_text::cannot_open_output, {missing.path, ""})))
      << r.err;
  EXPECT_EQ(list_tree(d.path()), (std::vector<std::string>{"plain", "sealed"}));
}

}  // namespace
