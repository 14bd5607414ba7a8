// The hex transport and the checks on hex text.
#include <gtest/gtest.h>

#include "cipher/jami.h"
#include "tests/cipher/helpers.h"

namespace {

TEST(Hex, ToHex) {
  EXPECT_EQ(jami::toHex(std::string("\x00\xFF\x0A", 3)), "00FF0A");
  EXPECT_EQ(jami::toHex(""), "");
  const std::string all = all_byte_values();
  const std::string hex = jami::toHex(all);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 8), "FCFDFEFF");
  EXPECT_EQ(jami::fromHex(hex), all);
  EXPECT_EQ(jami::fromHex(lower(hex)), all);
}

TEST(Hex, FromHex) {
  const struct {
    std::string hex, bytes;
  } cases[] = {
      {"00ff0A", std::string("\x00\xFF\x0A", 3)},
      {"00FF0a", std::string("\x00\xFF\x0A", 3)},
      {"00FF0A", std::string("\x00\xFF\x0A", 3)},
      {"aB", "\xAB"},
      {"", ""},
      {"ABC", ""},
      {"0G", ""},
      {"G0", ""},
      {"00 1", ""},
      {"0011 ", ""},
      {"00\n1", ""},
      {"0x00", ""},
      {std::string("0\x00", 2), ""},
      {"00112233445566778899aabbccddeeffzz", ""},
      {"\xC4\xE3", ""},
      {"g0", ""},
      {"/0", ""},
      {":0", ""},
      {"@0", ""},
      {"`0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(jami::fromHex(c.hex), c.bytes) << c.hex;
}

TEST(Hex, ChecksAndTransport) {
  EXPECT_EQ(jami::encryptToHex(""), "05");
  ASSERT_EQ(jami::encryptToHex("abc"), "050EB4E7CA9053C094");
  // The last four: that hex text with one digit changed to another of a different value, in
  // either case (the tag, the first body byte, the last parity byte).
  for (const std::string bad :
       {"", "05", "ABC", "0123456789ABCDEF", "0500", "0501", "05zz", "06AAAAAAAAAAAA",
        "150EB4E7CA9053C094", "05fEB4E7CA9053C094", "050EB4E7CA9053C09a", "050eb4e7ca9053c095"}) {
    EXPECT_FALSE(jami::canDecryptHex(bad)) << bad;
    EXPECT_EQ(jami::decryptFromHex(bad), "") << bad;
  }
  for (const std::string& t : {std::string("x"), std::string("hello"), std::string(70, '\0')}) {
    const std::string hex = jami::encryptToHex(t);
    EXPECT_EQ(hex.substr(0, 2), "05");
    EXPECT_TRUE(jami::canDecryptHex(hex));
    EXPECT_EQ(jami::decryptFromHex(hex), t);
    EXPECT_TRUE(jami::canDecryptHex(lower(hex)));
    EXPECT_EQ(jami::decryptFromHex(lower(hex)), t);
  }
}

}  // namespace
