// The hex transport and the checks on hex text.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "cipher/jami.h"
#include "cipher/rounds.h"

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(Hex, ToHex) {
  EXPECT_EQ(jami::toHex(std::string("\x00\xFF\x0A", 3)), "00FF0A");
  EXPECT_EQ(jami::toHex(""), "");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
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
  EXPECT_EQ(jami::encryptToHex("abc").size(), 18u);
  for (const std::string bad :
       {"", "05", "ABC", "0123456789ABCDEF", "0500", "0501", "05zz", "06AAAAAAAAAAAA"}) {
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

TEST(Hex, EveryChangeOfOneDigitIsRefused) {
  const std::string digits = "0123456789ABCDEFabcdef";
  for (const std::string& t : {std::string("a"), std::string("hi!"), std::string(9, '\0')}) {
    const std::string hex = jami::encryptToHex(t);
    for (std::size_t i = 0; i < hex.size(); ++i)
      for (const char d : digits) {
        if (std::toupper(static_cast<unsigned char>(d)) == hex[i]) continue;
        std::string bad = hex;
        bad[i] = d;
        ASSERT_FALSE(jami::canDecryptHex(bad)) << bad;
        ASSERT_EQ(jami::decryptFromHex(bad), "") << bad;
      }
  }
}

// Every kernel set's hex against the byte-by-byte form, and a bad character refused at
// every place of a block and of a tail.
TEST(Hex, KernelsAgree) {
  std::mt19937 rng(5);
  const std::string bad_chars = std::string("gG/:@`\x00 \n\xFF", 11);
  for (std::size_t n = 0; n <= 100; ++n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    std::string want(2 * n, '\0');
    jami_detail::to_hex_bytes(bytes.data(), n, want.data());
    for (const auto* k : jami_detail::available_kernels()) {
      std::string hex(2 * n, '\0');
      k->to_hex(bytes.data(), n, hex.data());
      ASSERT_EQ(hex, want) << k->name;
      for (const std::string& h : {hex, lower(hex)}) {
        std::vector<std::uint8_t> back(n);
        ASSERT_TRUE(k->from_hex(h.data(), n, back.data())) << k->name;
        ASSERT_EQ(back, bytes) << k->name;
      }
      if (n > 40) continue;
      for (std::size_t i = 0; i < 2 * n; ++i) {
        std::string h = hex;
        h[i] = bad_chars[i % bad_chars.size()];
        std::vector<std::uint8_t> back(n);
        ASSERT_FALSE(k->from_hex(h.data(), n, back.data())) << k->name << " at " << i;
      }
    }
  }
}

}  // namespace
