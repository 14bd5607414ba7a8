// The hex transport and the checks on hex text.
#include <gtest/gtest.h>

#include "cipher/hex_reader.h"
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

// Hex text decoded as it arrives: the same answer however the text is cut into pieces.
TEST(Hex, ReaderInPieces) {
  const std::string long_hex = jami::toHex(all_byte_values());
  // Built with append: GCC 12 at -O3 sees overlapping copies in chains of operator+.
  auto joined = [](std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) s.append(p);
    return s;
  };
  const struct {
    std::string text;
    bool complete;
    std::string bytes;  // when complete
  } cases[] = {
      {"00ff0A", true, std::string("\x00\xFF\x0A", 3)},
      {" \t\r\n00FF\r\n\n", true, std::string("\x00\xFF", 2)},
      {long_hex, true, all_byte_values()},
      {joined({"\n", lower(long_hex), "\n"}), true, all_byte_values()},
      {"", false, ""},
      {" \n ", false, ""},
      {"ABC", false, ""},
      {"AB C0", false, ""},
      {"AB\nC0", false, ""},
      {"0x00", false, ""},
      {joined({long_hex, "G"}), false, ""},
      {joined({long_hex.substr(0, 100), " ", long_hex.substr(100)}), false, ""},
  };
  for (const auto& c : cases) {
    // Every cut into two pieces, and one character at a time.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      for (const bool singly : {false, true}) {
        if (singly && cut > 0) continue;
        jami_detail::HexReader reader;
        std::string out(c.text.size() + 2, '\0');
        std::size_t made = 0;
        auto feed = [&](std::size_t from, std::size_t len) {
          made += reader.feed(c.text.data() + from, len,
                              reinterpret_cast<std::uint8_t*>(out.data()) + made);
        };
        if (singly) {
          for (std::size_t i = 0; i < c.text.size(); ++i) feed(i, 1);
        } else {
          feed(0, cut);
          feed(cut, c.text.size() - cut);
        }
        ASSERT_EQ(reader.complete(), c.complete) << c.text << " cut at " << cut;
        if (c.complete) {
          EXPECT_EQ(out.substr(0, made), c.bytes) << c.text << " cut at " << cut;
        }
      }
    }
  }
}

}  // namespace
