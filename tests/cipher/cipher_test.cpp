// The layers, rounds and envelope: the edge cases as tables, and the fast kernels against
// the layer-by-layer reference, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "cipher/jami.h"
#include "cipher/rounds.h"

namespace {

// Tests a byte cipher from the inside out: single layers, one round, the five-round envelope, and
// then each kernel set against a plain reference. The small builders at the top supply texts, and
// seeded generators make the random ones repeat from run to run. The reference is first checked by
// its own round trip and then serves as the expected value for copying and in-place kernels. Fixed
// vectors at the end pin the envelope bytes themselves, which round trips alone could not do.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (const int b : list) s.push_back(static_cast<char>(b));
  return s;
}

std::string all_byte_values() {
  std::string s;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// Keeps the low byte of each draw. The generator is passed by reference and moves on, so adding or
// reordering calls changes all later texts of that test.
std::string random_text(std::size_t n, std::mt19937& rng) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

using Layer = std::string (*)(const std::string&, bool);
// One signature for all layers lets the tests loop over them; the flag is true for the forward
// direction and false for the inverse.
const struct {
  const char* name;
  Layer layer;
} layers[] = {{"layer1", jami::layer1_bitwise},
              {"layer2", jami::layer2_permutation},
              {"layer3", jami::layer3_sbox},
              {"layer4", jami::layer4_diffusion},
              {"layer5", jami::layer5_checksum}};

TEST(Layers, InverseRestoresEveryText) {
  std::mt19937 rng(1);
  std::vector<std::string> texts{all_byte_values(), std::string(300, '\0')};
  for (const std::size_t n : {0, 1, 2, 255, 256, 257, 1000}) texts.push_back(random_text(n, rng));
  for (const auto& l : layers)
    for (const auto& t : texts) {
      const std::string there = l.layer(t, true);
      // The comparison adds 1 for the checksum layer only, which appends a byte; the other layers
      // keep the length.
      EXPECT_EQ(there.size(), t.size() + (l.layer == jami::layer5_checksum)) << l.name;
      EXPECT_EQ(l.layer(there, false), t) << l.name << " length " << t.size();
    }
}

TEST(Layers, PositionByteRepeatsEvery256) {
  std::string t(600, 'x');
  const std::string r = jami::layer1_bitwise(t, true);
  // All input bytes are equal, so differences in the output come from the position alone: bytes 3
  // and 259 agree, while the neighbours 0 and 1 do not.
  EXPECT_EQ(r[3], r[3 + 256]);
  EXPECT_EQ(r[0], r[512]);
  EXPECT_NE(r[0], r[1]);
}

TEST(Layers, ByteMapsArePermutations) {
  for (const Layer l : {jami::layer1_bitwise, jami::layer3_sbox})
    for (const std::size_t at : {0, 7, 255}) {
      std::set<char> seen;
      for (int b = 0; b < 256; ++b) {
        std::string t(at + 1, '\0');
        t[at] = static_cast<char>(b);
        seen.insert(l(t, true)[at]);
      }
      // 256 inputs giving 256 different outputs means no two collide, so the map at this position
      // can be inverted.
      EXPECT_EQ(seen.size(), 256u);
    }
}

TEST(Layers, FixedCases) {
  // Diffusion is a running XOR: 0x10, then 0x10 ^ 0x20 = 0x30, then 0x30 ^ 0x40 = 0x70. The
  // checksum appends the XOR of all bytes, here also 0x70, and 0x00 for an empty text. Its inverse
  // takes an empty input without throwing.
  const struct {
    Layer layer;
    bool forward;
    std::string in, out;
  } cases[] = {
      {jami::layer2_permutation, true, "abc", "cba"},
      {jami::layer2_permutation, false, "abc", "cba"},
      {jami::layer2_permutation, true, "abcd", "dcba"},
      {jami::layer2_permutation, false, "", ""},
      {jami::layer2_permutation, true, "a", "a"},
      {jami::layer4_diffusion, true, bytes({0x10, 0x20, 0x40}), bytes({0x10, 0x30, 0x70})},
      {jami::layer4_diffusion, false, bytes({0x10, 0x30, 0x70}), bytes({0x10, 0x20, 0x40})},
      {jami::layer4_diffusion, true, bytes({0x99}), bytes({0x99})},
      {jami::layer4_diffusion, false, bytes({0x99}), bytes({0x99})},
      {jami::layer5_checksum, true, bytes({0x10, 0x20, 0x40}), bytes({0x10, 0x20, 0x40, 0x70})},
      {jami::layer5_checksum, false, bytes({0x10, 0x20, 0x40, 0x70}), bytes({0x10, 0x20, 0x40})},
      {jami::layer5_checksum, true, "", bytes({0x00})},
      {jami::layer5_checksum, false, bytes({0x00}), ""},
      {jami::layer5_checksum, false, "", ""},
      {jami::layer1_bitwise, true, "", ""},
      {jami::layer3_sbox, false, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.layer(c.in, c.forward), c.out);
}

TEST(Layers, WrongParityThrows) {
  // The first three bytes XOR to 0x70, not 0x71. A lone byte is the checksum of an empty text, so
  // any value but 0x00 is wrong.
  for (const std::string& bad : {bytes({0x10, 0x20, 0x40, 0x71}), bytes({0x01}), bytes({0xFF})}) {
    try {
      jami::layer5_checksum(bad, false);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Checksum verification failed");
    }
  }
}

TEST(Rounds, OnceEdges) {
  // An empty text stays empty here, although the checksum layer alone would turn it into one byte.
  // Other texts grow by one byte a round.
  EXPECT_EQ(jami::encryptOnce(""), "");
  EXPECT_EQ(jami::decryptOnce(""), "");
  EXPECT_EQ(jami::decryptOnce(bytes({0x00})), "");
  EXPECT_THROW(jami::decryptOnce(bytes({0x01})), std::runtime_error);
  EXPECT_EQ(jami::encryptOnce("abc").size(), 4u);
  EXPECT_EQ(jami::decryptOnce(jami::encryptOnce("abc")), "abc");
}

TEST(Envelope, Edges) {
  EXPECT_EQ(jami::encryptFiveTimes(""), bytes({0x05}));
  EXPECT_EQ(jami::decryptFiveTimes(bytes({0x05})), "");
  const std::string one = jami::encryptFiveTimes("x");
  // One tag byte, the text, and one check byte for each of five rounds: 1 + 1 + 5 = 7, and 1006
  // for 1000 bytes.
  EXPECT_EQ(one.size(), 7u);
  EXPECT_EQ(one[0], 0x05);
  EXPECT_EQ(jami::encryptFiveTimes(std::string(1000, 'q')).size(), 1006u);
  // Nothing random goes into an envelope; the fixed vectors below depend on that.
  EXPECT_EQ(jami::encryptFiveTimes("same"), jami::encryptFiveTimes("same"));
  for (const std::string& no :
       {std::string(), bytes({0x05, 0x00}), bytes({0x05, 0x01}), bytes({0x04}),
        bytes({0x06, 1, 2, 3, 4, 5, 6, 7}), bytes({0x05, 0, 0, 0, 0, 0})}) {
    // Where decryptOnce throws, decryptFiveTimes returns an empty string. That is also the answer
    // for the valid envelope of an empty text, so the result alone doesn't tell the two apart.
    EXPECT_EQ(jami::decryptFiveTimes(no), "");
    EXPECT_EQ(jami_detail::reference_decrypt(no), "");
  }
  // Any other tag refuses an envelope whatever follows.
  std::string e = jami::encryptFiveTimes("hello");
  for (int tag = 0; tag < 256; ++tag) {
    if (tag == 5) continue;
    e[0] = static_cast<char>(tag);
    EXPECT_EQ(jami::decryptFiveTimes(e), "");
  }
}

TEST(Envelope, RoundTrips) {
  std::mt19937 rng(2);
  for (const std::string& t : {std::string("a"), std::string(1, '\0'), std::string(5000, '\0'),
                               all_byte_values(), random_text(33, rng)}) {
    EXPECT_EQ(jami::decryptFiveTimes(jami::encryptFiveTimes(t)), t);
  }
}

// Where two byte strings part, for messages that don't print megabytes.
std::string first_difference(const std::string& got, const std::string& want) {
  // An empty result means equal. For "abc" against "abd" the difference is at byte 2; if one
  // string is the start of the other, it is at the shorter length.
  if (got == want) return {};
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "length " + std::to_string(got.size()) + " (want " + std::to_string(want.size()) +
         "), first difference at byte " + std::to_string(i);
}

// Every kernel set this machine runs, the portable one included, against the reference.
void expect_same_as_reference(const std::string& t) {
  const std::string env = jami_detail::reference_encrypt(t);
  // Checked first, so that a broken reference isn't reported as a kernel's fault. A failed ASSERT
  // leaves only this function; the caller's loops go on with the next text.
  ASSERT_EQ(first_difference(jami_detail::reference_decrypt(env), t), "");
  for (const auto* k : jami_detail::available_kernels()) {
    const std::string what = std::string(k->name) + ", text of " + std::to_string(t.size());
    ASSERT_EQ(first_difference(jami_detail::encrypt_copy(t, *k), env), "") << what;
    ASSERT_EQ(first_difference(jami_detail::decrypt_copy(env, *k), t), "") << what;
    // One string goes from text to envelope and back, so the kernels must handle both its growth
    // and its shrinking.
    std::string in_place = t;
    jami_detail::encrypt_in_place(in_place, *k);
    ASSERT_EQ(first_difference(in_place, env), "") << what;
    // Decrypting in place returns false for the envelope of an empty text, though the string still
    // ends up empty as expected.
    ASSERT_EQ(jami_detail::decrypt_in_place(in_place, *k), !t.empty()) << what;
    ASSERT_EQ(first_difference(in_place, t), "") << what;
  }
}

TEST(Kernels, MatchTheReference) {
  std::mt19937 rng(3);
  // Every length up to 1100 covers each possible remainder after whole blocks and passes the
  // 256-byte position cycle four times.
  for (std::size_t n = 0; n <= 1100; ++n) expect_same_as_reference(random_text(n, rng));
  for (const std::size_t mid : {4096, 65536})
    for (std::size_t n = mid - 20; n <= mid + 20; ++n)
      expect_same_as_reference(random_text(n, rng));
  expect_same_as_reference(random_text(1 << 20, rng));
  for (const std::size_t n : {1, 15, 16, 17, 255, 256, 257, 4099})
    expect_same_as_reference(std::string(n, '\0'));
  expect_same_as_reference(all_byte_values());
  expect_same_as_reference(all_byte_values() + all_byte_values() + "tail");
}

TEST(Kernels, DamagedEnvelopesAreRefusedAlike) {
  std::mt19937 rng(4);
  for (const std::size_t n : {40, 300}) {
    const std::string env = jami_detail::reference_encrypt(random_text(n, rng));
    for (std::size_t i = 0; i < env.size(); i += 7) {
      std::string bad = env;
      // Steps of 7 with bit i % 8 change the bit each time: byte 0 has bit 0 flipped, byte 7 bit
      // 7, byte 14 bit 6.
      bad[i] = static_cast<char>(bad[i] ^ (1 << (i % 8)));
      for (const auto* k : jami_detail::available_kernels()) {
        ASSERT_EQ(jami_detail::decrypt_copy(bad, *k), "") << k->name << " byte " << i;
        std::string in_place = bad;
        ASSERT_FALSE(jami_detail::decrypt_in_place(in_place, *k));
        // A refused envelope must leave the string empty, not half decrypted.
        ASSERT_EQ(in_place, "");
      }
    }
  }
}

TEST(Envelope, EverySingleByteChangeIsRefused) {
  for (const std::string& t : {std::string("a"), std::string("hi!"), std::string(12, '\0')}) {
    const std::string env = jami::encryptFiveTimes(t);
    for (std::size_t i = 0; i < env.size(); ++i)
      for (int v = 0; v < 256; ++v) {
        // The byte's own value would leave the envelope valid, so 255 changes are tried per
        // position.
        if (static_cast<char>(v) == env[i]) continue;
        std::string bad = env;
        bad[i] = static_cast<char>(v);
        ASSERT_EQ(jami::decryptFiveTimes(bad), "") << "byte " << i << " value " << v;
      }
  }
}

}  // namespace

// Envelopes are a file format: these must come out the same on every build and machine
// (the Windows build runs this table too).
TEST(Envelope, FixedVectors) {
  std::string all = all_byte_values();
  const struct {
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
      {all,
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
    for (const auto* k : jami_detail::available_kernels())
      EXPECT_EQ(jami::toHex(jami_detail::encrypt_copy(c.text, *k)), c.hex) << k->name;
    // An empty text is left out because decryption also answers a refused envelope with an empty
    // string, so a match would show nothing.
    if (!c.text.empty()) {
      EXPECT_EQ(jami::decryptFromHex(c.hex), c.text);
    }
  }
}
