// The layers and the single rounds, layer by layer: the form of the cipher that the fast
// kernels are held to.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>

#include "cipher/jami.h"
#include "tests/cipher/helpers.h"

namespace {

using Layer = std::string (*)(const std::string&, bool);
// In the second argument, true runs a layer forward and false runs its inverse. The pointer also
// serves as the layer's identity where a test must treat layer5 differently.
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
  // Lengths 255 to 257 straddle the point where the position byte of layer1 starts over, and 0
  // covers the empty text.
  for (const std::size_t n : {0u, 1u, 2u, 255u, 256u, 257u, 1000u})
    texts.push_back(random_text(n, rng));
  for (const auto& l : layers)
    for (const auto& t : texts) {
      const std::string there = l.layer(t, true);
      // The comparison adds 1 for layer5 alone, which appends a parity byte: 300 bytes become 301
      // there and stay 300 elsewhere.
      EXPECT_EQ(there.size(), t.size() + (l.layer == jami::layer5_checksum)) << l.name;
      EXPECT_EQ(l.layer(there, false), t) << l.name << " length " << t.size();
    }
}

TEST(Layers, PositionByteRepeatsEvery256) {
  std::string t(600, 'x');
  const std::string r = jami::layer1_bitwise(t, true);
  EXPECT_EQ(r[3], r[3 + 256]);
  EXPECT_EQ(r[0], r[512]);
  // Equal input bytes at neighbouring places must differ, or the two checks above would also pass
  // for a layer that ignored position.
  EXPECT_NE(r[0], r[1]);
}

TEST(Layers, ByteMapsArePermutations) {
  for (const Layer l : {jami::layer1_bitwise, jami::layer3_sbox})
    for (const std::size_t at : {0u, 7u, 255u}) {
      // A set drops duplicates, so 256 entries mean no two byte values collide at this position,
      // which the inverse depends on.
      std::set<char> seen;
      for (int b = 0; b < 256; ++b) {
        std::string t(at + 1, '\0');
        t[at] = static_cast<char>(b);
        seen.insert(l(t, true)[at]);
      }
      EXPECT_EQ(seen.size(), 256u);
    }
}

// The layer4 outputs match a running XOR: 0x10, then 0x10 ^ 0x20 = 0x30, then 0x30 ^ 0x40 = 0x70.
// That last value is also the parity byte layer5 appends. The inverse of layer5 yields an empty
// text both for a lone 0x00 and for no bytes at all.
TEST(Layers, FixedCases) {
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
  // The first input ends in 0x71 where its three bytes give 0x70; a single byte is the parity of
  // an empty text, so only 0x00 would pass.
  for (const std::string& bad : {bytes({0x10, 0x20, 0x40, 0x71}), bytes({0x01}), bytes({0xFF})}) {
    try {
      jami::layer5_checksum(bad, false);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Checksum verification failed");
    }
  }
}

TEST(Layers, SingleRounds) {
  // A round leaves an empty text empty, whereas layer5 alone would turn it into one 0x00 byte.
  EXPECT_EQ(jami::encryptOnce(""), "");
  EXPECT_EQ(jami::decryptOnce(""), "");
  EXPECT_EQ(jami::decryptOnce(bytes({0x00})), "");
  EXPECT_THROW(jami::decryptOnce(bytes({0x01})), std::runtime_error);
  EXPECT_EQ(jami::encryptOnce("abc").size(), 4u);
  EXPECT_EQ(jami::decryptOnce(jami::encryptOnce("abc")), "abc");
}

}  // namespace
