// The envelope: five rounds behind the tag byte, and its refusals.
#include "cipher/rounds.h"

#include <gtest/gtest.h>

#include <random>

#include "cipher/jami.h"
#include "tests/cipher/helpers.h"

namespace {

// Checks the envelope functions at their edges, over round trips, under damage to single bytes and
// against a table of fixed results. An envelope is six bytes longer than its text, tag included,
// but the empty text gives the tag alone. A refusal is an empty string, the same answer as for the
// envelope of nothing, so the tests of round trips and damage use texts that are not empty.
TEST(Rounds, Edges) {
  EXPECT_EQ(jami::encryptFiveTimes(""), bytes({0x05}));
  EXPECT_EQ(jami::decryptFiveTimes(bytes({0x05})), "");
  const std::string one = jami::encryptFiveTimes("x");
  EXPECT_EQ(one.size(), 7u);
  EXPECT_EQ(one[0], 0x05);
  // 1000 + 6: the overhead stays the same as for one character, where 1 + 6 = 7.
  EXPECT_EQ(jami::encryptFiveTimes(std::string(1000, 'q')).size(), 1006u);
  // No salt or counter goes in: equal texts give equal envelopes, which the fixed table below
  // relies on.
  EXPECT_EQ(jami::encryptFiveTimes("same"), jami::encryptFiveTimes("same"));
  // Six bytes are one short of the smallest envelope with a text in it. The row tagged 06 has 8
  // bytes, so its length alone would not refuse it.
  for (const std::string& no :
       {std::string(), bytes({0x05, 0x00}), bytes({0x05, 0x01}), bytes({0x04}),
        bytes({0x06, 1, 2, 3, 4, 5, 6, 7}), bytes({0x05, 0, 0, 0, 0, 0})}) {
    EXPECT_EQ(jami::decryptFiveTimes(no), "");
    EXPECT_EQ(jami_detail::reference_decrypt(no), "");
  }
}

TEST(Rounds, RoundTrips) {
  std::mt19937 rng(2);
  for (const std::string& t : {std::string("a"), std::string(1, '\0'), std::string(5000, '\0'),
                               all_byte_values(), random_text(33, rng)}) {
    EXPECT_EQ(jami::decryptFiveTimes(jami::encryptFiveTimes(t)), t);
  }
}

// The tag byte included: any other tag refuses an envelope whatever follows.
TEST(Rounds, EverySingleByteChangeIsRefused) {
  for (const std::string& t : {std::string("a"), std::string("hi!"), std::string(12, '\0')}) {
    const std::string env = jami::encryptFiveTimes(t);
    for (std::size_t i = 0; i < env.size(); ++i)
      for (int v = 0; v < 256; ++v) {
        // The byte's own value would leave the envelope whole, and it would open to the text. The
        // cast makes both sides char, so values from 128 up compare rightly where char is signed.
        if (static_cast<char>(v) == env[i]) continue;
        std::string bad = env;
        bad[i] = static_cast<char>(v);
        ASSERT_EQ(jami::decryptFiveTimes(bad), "") << "byte " << i << " value " << v;
      }
  }
}

// Envelopes are a file format: these must come out the same on every build and machine (the
// Windows build runs this table too). Every kernel set is held to the reference elsewhere.
TEST(Rounds, FixedVectors) {
  const struct {
    // The text is a std::string because some rows hold NUL bytes, which would end a C string
    // early.
    std::string text, hex;
  } cases[] = {
      {"", "05"},
      {"a", "057BC9DAE7D05F"},
      {"abc", "050EB4E7CA9053C094"},
      {"Hello, World!", "054F5B975FE1A1B340C58C5FFC64015EEE94C4"},
      {"0123456789ABCDEF", "05EF2093609FD6C2787F3E270AC353608EC53B8467C0"},
      {std::string(3, '\0'), "0519CDFA579E87E181"},
      {"Hello, World! \xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xA3\xA1",
       "05B643847E9C1B9A4105D6C52C930439E2F00624CEAF4FB9E3BF520473735D37"},
      {all_byte_values(),
       "05EABDAE32C7B8A2D8B5F1602DF1D54CE1BF3A834E219A5D576B5765D42089C059A317F2EFF5E77757F0EC"
       "F21FBCBF720653D76F08A833938B52DF6E614B37795B6FC3DB14DFC265E1CF97C2EBDDCA9EDB6B0319DB39"
       "F17A4C1FB7D405B1023B6ABEC3A87AD05753955F3F0C2F30E304A7CBFE3CC03DD30F5B0ADCA6F14C89C965"
       "960CBABB7A78C475D45C44F9E2DC2684F0007D3C4782EAD12A93E108DCCF8A68228D9164C2408AFA0E20F8"
       "1F6B18F200E46FA2FD178D0B222100DEA804005701EDA9A4F8B4F4550AA82D079809E538F7F8B5F95FACBA"
       "3D26B18A6D03F070DFA1703F79FD2BD4D79DC04F7C9F242E79A3F6A4019941C0956E036A861D51F36098A9"
       "22E72DFE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jami::encryptToHex(c.text), c.hex);
    EXPECT_EQ(jami::toHex(jami_detail::reference_encrypt(c.text)), c.hex);
    // An empty result would not tell an opened "05" from a refused one.
    if (!c.text.empty()) {
      EXPECT_EQ(jami::decryptFromHex(c.hex), c.text);
    }
  }
}

}  // namespace
