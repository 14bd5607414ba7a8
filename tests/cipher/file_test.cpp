// The file container, on real files in a fresh directory (native and under wine).
#include <gtest/gtest.h>

#include <filesystem>

#include "cipher/command.h"
#include "cipher/jami.h"
#include "tests/cipher/helpers.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using jami_command::Failed;

// Each fixture goes plain, sealed, back. The sealed file must also equal what encryptFiveTimes
// gives for the same bytes in memory, so the file route and the string route cannot drift apart.
TEST(File, BytesSurviveAndSizesFit) {
  const TempDir d;
  // Line ends, lone line feeds and the 0x1A mark would be altered or cut short by text-mode file
  // access. Fixtures that hold a zero byte need an explicit length, since a string built from a
  // bare literal stops at the first zero: the first one would be empty.
  const std::string fixtures[] = {
      std::string("\x00\x00\x01\x00", 4), "line one\r\nline two\r\n",         "lone\nline\nfeeds\n",
      "ends with EOF mark\x1A",           std::string("\x00\r\n\n\r\x1A", 6), "x",
  };
  for (const auto& plain : fixtures) {
    write_file(d.at("plain"), plain);
    ASSERT_TRUE(capture([&] { return jami::encryptFile(d.at("plain"), d.at("sealed")); }).ok);
    const std::string sealed = read_file(d.at("sealed"));
    // An envelope is six bytes longer than its content: "x" becomes 7 bytes.
    EXPECT_EQ(sealed.size(), plain.size() + 6);
    EXPECT_EQ(sealed[0], 0x05);
    EXPECT_EQ(sealed, jami::encryptFiveTimes(plain));
    EXPECT_TRUE(jami::isEncryptedFileValid(d.at("sealed")));
    const Captured r = capture([&] { return jami::decryptFile(d.at("sealed"), d.at("back")); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err + r.out, "");
    EXPECT_EQ(read_file(d.at("back")), plain);
  }
  // Every round overwrites the same three names, so a fourth entry would be a working file left
  // behind.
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
  // Two layers of six bytes each: 23 bytes become 29, then 35. Each decryption below takes off
  // just the outer layer.
  EXPECT_EQ(read_file(d.at("f")).size(), plain.size() + 12);
  ASSERT_TRUE(jami::decryptFile(d.at("f"), d.at("f")));
  EXPECT_EQ(read_file(d.at("f")), once);
  ASSERT_TRUE(jami::decryptFile(d.at("f"), d.at("f")));
  EXPECT_EQ(read_file(d.at("f")), plain);
  write_file(d.at("g"), plain);
  ASSERT_TRUE(jami::encryptFile(d.at("g"), d.at("g2")));
  // The same content under other names gives the same envelope, so neither a path nor anything
  // random may enter it.
  EXPECT_EQ(read_file(d.at("g2")), once);
  EXPECT_EQ(list_tree(d.path()), (std::vector<std::string>{"f", "g", "g2"}));
}

// Every failure is told to the caller, never printed: what failed and the path it concerns,
// with the system's error where one is behind it.
TEST(File, Failures) {
  const TempDir d;
  const std::string sealed = jami::encryptFiveTimes("text");
  // Flipping one bit always yields a different byte while the length stays the same; at 0 the tag
  // 0x05 becomes 0x15. The copy leaves `sealed` intact for the other rows.
  auto changed = [&](std::size_t at) {
    std::string s = sealed;
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
  };
  fs::create_directory(d.at("sub"));
  const struct {
    const char* what;
    bool encrypt;
    std::string input;   // content of "in"; "<none>" for no file
    std::string output;  // path below the directory
    // The decrypt row with a bad output uses the intact envelope, so only the output can be at
    // fault there.
    Failed failed;
    std::string path;  // below the directory
  } cases[] = {
      {"missing input", true, "<none>", "out", Failed::open_input, "in"},
      {"missing input", false, "<none>", "out", Failed::open_input, "in"},
      {"empty input", true, "", "out", Failed::empty_input, "in"},
      {"empty input", false, "", "out", Failed::empty_input, "in"},
      {"no envelope", false, "plain text", "out", Failed::not_an_envelope, "in"},
      {"tag alone", false, "\x05", "out", Failed::not_an_envelope, "in"},
      {"envelope of nothing", false, std::string("\x05\x00", 2), "out", Failed::not_an_envelope,
       "in"},
      {"tag changed", false, changed(0), "out", Failed::not_an_envelope, "in"},
      {"body changed", false, changed(3), "out", Failed::not_an_envelope, "in"},
      {"parity byte changed", false, changed(sealed.size() - 1), "out", Failed::not_an_envelope,
       "in"},
      {"missing directory", true, "text", "no/such/out", Failed::open_output, "no/such/out"},
      {"missing directory", false, sealed, "no/out", Failed::open_output, "no/out"},
      {"a directory", true, "text", "sub", Failed::open_output, "sub"},
  };
  for (const auto& c : cases) {
    fs::remove(d.at("in"));
    if (c.input != "<none>") write_file(d.at("in"), c.input);
    // Written anew for each row, so the check further down shows that the failed calls left an
    // existing output alone, also when the row names another output.
    write_file(d.at("out"), "earlier output");
    const jami_command::End in{d.at("in")}, out{d.at(c.output)};
    jami_command::Failure f;
    // A Failure tests true when something went wrong, hence the negation. It is caught by
    // reference so that its fields can be examined after the capture ends.
    const Captured r = capture([&] {
      f = c.encrypt ? jami_command::encrypt_file(in, out) : jami_command::decrypt_file(in, out);
      return !f;
    });
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(f.what, c.failed) << c.what;
    EXPECT_EQ(f.path, d.at(c.path)) << c.what;
    // Only a failed open has a system error behind it. An empty input or a broken envelope is a
    // verdict on the content, so `error` must stay unset.
    const bool system_reason = c.failed == Failed::open_input || c.failed == Failed::open_output;
    EXPECT_EQ(static_cast<bool>(f.error), system_reason) << c.what;
    EXPECT_EQ(r.err + r.out, "") << c.what;
    // The bool forms run on the same files straight afterwards and must fail just as silently.
    const Captured plain = capture([&] {
      return c.encrypt ? jami::encryptFile(in.path, out.path)
                       : jami::decryptFile(in.path, out.path);
    });
    EXPECT_FALSE(plain.ok) << c.what;
    EXPECT_EQ(plain.err + plain.out, "") << c.what;
    EXPECT_EQ(read_file(d.at("out")), "earlier output") << c.what;
    if (c.input != "<none>") {
      EXPECT_EQ(read_file(d.at("in")), c.input) << c.what;
      const Captured v = capture([&] { return jami::isEncryptedFileValid(d.at("in")); });
      // Only the row whose input is the untouched envelope may pass: there the output was wrong,
      // not the input.
      EXPECT_EQ(v.ok, c.input == sealed) << c.what;
      EXPECT_EQ(v.err + v.out, "") << c.what;
    }
    // The missing directories "no" and "no/such" must not have been made on the way.
    EXPECT_EQ(list_tree(d.path()),
              (c.input == "<none>" ? std::vector<std::string>{"out", "sub/"}
                                   : std::vector<std::string>{"in", "out", "sub/"}))
        << c.what;
  }
  EXPECT_FALSE(jami::isEncryptedFileValid(d.at("nothing here")));
  // An empty name is judged before any work.
  write_file(d.at("in"), "text");
  const jami_command::Failure f = jami_command::encrypt_file({d.at("in")}, {""});
  EXPECT_EQ(f.what, Failed::open_output);
  EXPECT_TRUE(f.error);
}

// The forms for commands, with files at both ends (the standard streams are the end-to-end
// tests' part).
TEST(File, CommandForms) {
  const TempDir d;
  const jami_command::End plain{d.at("plain")}, sealed{d.at("sealed")}, missing{d.at("no/such")};
  // These calls return a Failure, so ASSERT_FALSE means success. Length 8 keeps the final zero
  // byte.
  ASSERT_FALSE(jami_command::write_all(plain, std::string("bytes\r\n\x00", 8)));
  EXPECT_EQ(read_file(plain.path), std::string("bytes\r\n\x00", 8));
  ASSERT_FALSE(jami_command::encrypt_file(plain, sealed));
  std::string got;
  EXPECT_FALSE(jami_command::read_all(sealed, got));
  EXPECT_EQ(got, jami::encryptFiveTimes(std::string("bytes\r\n\x00", 8)));
  ASSERT_FALSE(jami_command::decrypt_file(sealed, sealed));
  // `got` still holds the 14-byte envelope here, so read_all has to replace the string's content;
  // appending would break the comparison with the 8 plain bytes.
  EXPECT_FALSE(jami_command::read_all(sealed, got));
  EXPECT_EQ(got, read_file(plain.path));

  ASSERT_FALSE(jami_command::write_line(plain, "one line"));
  const std::string line = read_file(plain.path);
  // Unlike write_all, write_line may end the line the platform's way, so both endings pass.
  EXPECT_TRUE(line == "one line\n" || line == "one line\r\n") << line;

  jami_command::Failure f;
  // The parent directory "no" doesn't exist, so this one path fails for reading and for writing
  // alike.
  Captured r = capture([&] { return !(f = jami_command::read_all(missing, got)); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(f.what, Failed::open_input);
  EXPECT_EQ(f.path, missing.path);
  EXPECT_TRUE(f.error);
  r = capture([&] { return !(f = jami_command::write_all(missing, "x")); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(f.what, Failed::open_output);
  EXPECT_EQ(f.path, missing.path);
  EXPECT_EQ(r.err + r.out, "");
  EXPECT_EQ(list_tree(d.path()), (std::vector<std::string>{"plain", "sealed"}));
}

}  // namespace
