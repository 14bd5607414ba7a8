// Every kernel set this machine runs, the portable one included, against the layer-by-layer
// reference, byte for byte: envelopes, refusals and hex.
#include "cipher/kernels.h"

#include <gtest/gtest.h>

#include <random>

#include "cipher/jami.h"
#include "cipher/rounds.h"
#include "tests/cipher/helpers.h"

namespace {

using jami_detail::available_kernels;

TEST(Kernels, ChoiceIsTheFastestAvailable) {
  const auto sets = available_kernels();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front(), &jami_detail::portable_kernels);
  EXPECT_EQ(&jami_detail::best_kernels(), sets.back());
  std::string names;
  for (const auto* k : sets) names += std::string(k->name) + " ";
  RecordProperty("kernel_sets", names);  // which sets this run has held to the reference
}

// The envelope of `t` whose round `wrong` (1 to 5) carries a wrong parity byte and every
// other round a right one: the inverse rounds before it pass, and only its check can refuse
// the envelope.
std::string wrong_parity_in_round(const std::string& t, int wrong) {
  std::string s = t;
  for (int round = 1; round <= 5; ++round) {
    s = jami::encryptOnce(s);
    if (round == wrong) s.back() = static_cast<char>(s.back() ^ 1);
  }
  return static_cast<char>(jami::envelope_tag) + s;
}

// The envelope of `t` both ways, in a copy and in place, and damaged envelopes of it refused:
// one byte changed (at a place that differs with the length) and, for texts up to a few
// blocks, each round's parity check alone.
void expect_same_as_reference(const std::string& t) {
  const std::string env = jami_detail::reference_encrypt(t);
  ASSERT_EQ(first_difference(jami_detail::reference_decrypt(env), t), "");
  std::vector<std::string> damaged;
  const std::size_t at = (t.size() * 7 + 3) % env.size();
  damaged.push_back(env);
  damaged.back()[at] = static_cast<char>(env[at] ^ (1 << (t.size() % 8)));
  if (!t.empty() && t.size() < 5000)
    for (int round = 1; round <= 5; ++round) damaged.push_back(wrong_parity_in_round(t, round));
  for (const auto& bad : damaged) ASSERT_EQ(jami_detail::reference_decrypt(bad), "");

  for (const auto* k : available_kernels()) {
    const std::string what = std::string(k->name) + ", text of " + std::to_string(t.size());
    ASSERT_EQ(first_difference(jami_detail::encrypt_copy(t, *k), env), "") << what;
    ASSERT_EQ(first_difference(jami_detail::decrypt_copy(env, *k), t), "") << what;
    std::string in_place = t;
    jami_detail::encrypt_in_place(in_place, *k);
    ASSERT_EQ(first_difference(in_place, env), "") << what;
    ASSERT_EQ(jami_detail::decrypt_in_place(in_place, *k), !t.empty()) << what;
    ASSERT_EQ(first_difference(in_place, t), "") << what;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      ASSERT_TRUE(jami_detail::decrypt_copy(damaged[i], *k).empty()) << what << ", damaged " << i;
      in_place = damaged[i];
      ASSERT_FALSE(jami_detail::decrypt_in_place(in_place, *k)) << what << ", damaged " << i;
      ASSERT_EQ(in_place, "") << what;
    }
  }
}

TEST(Kernels, MatchTheReference) {
  std::mt19937 rng(3);
  for (std::size_t n = 0; n <= 1100; ++n) expect_same_as_reference(random_text(n, rng));
  for (const std::size_t mid : {4096u, 65536u})
    for (std::size_t n = mid - 20; n <= mid + 20; ++n)
      expect_same_as_reference(random_text(n, rng));
  expect_same_as_reference(random_text(1 << 20, rng));
  for (const std::size_t n : {1u, 15u, 16u, 17u, 255u, 256u, 257u, 4099u})
    expect_same_as_reference(std::string(n, '\0'));
  expect_same_as_reference(all_byte_values());
  expect_same_as_reference(all_byte_values() + all_byte_values() + "tail");
}

// Hex against the byte-by-byte form, and a bad character refused at every place of a block
// and of a tail.
TEST(Kernels, HexMatchesTheScalarForm) {
  std::mt19937 rng(5);
  const std::string bad_chars = std::string("gG/:@`\x00 \n\xFF", 11);
  for (std::size_t n = 0; n <= 100; ++n) {
    std::vector<std::uint8_t> data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    std::string want(2 * n, '\0');
    jami_detail::to_hex_bytes(data.data(), n, want.data());
    for (const auto* k : available_kernels()) {
      std::string hex(2 * n, '\0');
      k->to_hex(data.data(), n, hex.data());
      ASSERT_EQ(hex, want) << k->name;
      for (const std::string& h : {hex, lower(hex)}) {
        std::vector<std::uint8_t> back(n);
        ASSERT_TRUE(k->from_hex(h.data(), n, back.data())) << k->name;
        ASSERT_EQ(back, data) << k->name;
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
