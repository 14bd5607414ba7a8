// The portable kernels: one byte at a time, through small tables. Every other kernel set
// must give the same bytes.
#include <algorithm>
#include <array>

#include "cipher/jami.h"
#include "cipher/rounds.h"
#include "cipher/tables.h"

namespace jami_detail {
namespace {

constexpr std::uint8_t m1 = jami::layer1_mask;
constexpr std::uint8_t m3 = jami::layer3_mask;

// Layer 1 forward without its position byte.
constexpr std::uint8_t pre(std::uint8_t v) { return rotr(v, 1) ^ m1; }

struct Tables {
  std::array<std::uint8_t, 256> forward{};  // layer 3 forward
  std::array<std::uint8_t, 256> inverse{};  // layer 3 inverse
};

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    for (int x = 0; x < 256; ++x) {
      const auto b = static_cast<std::uint8_t>(x);
      t.forward[b] = rotl(sbox[b], 2) ^ m3;
      t.inverse[b] = inverse_sbox[rotr(b ^ m3, 2)];
    }
    return t;
  }();
  return built;
}

std::uint8_t round_reversed(std::uint8_t* p, std::size_t len, std::uint8_t* next_sum) {
  const auto& f = tables().forward;
  std::uint8_t run = 0, parity = 0, sum = 0;
  auto pos = static_cast<std::uint8_t>((len - 1) & 0xFF);
  for (std::size_t q = 0; q < len; ++q, --pos) {
    run ^= f[pre(p[q]) ^ pos];
    p[q] = run;
    parity ^= run;
    if (next_sum) sum ^= sbox[pre(run) ^ static_cast<std::uint8_t>(q & 0xFF)];
  }
  if (next_sum) *next_sum = sum;
  return parity;
}

std::uint8_t round_natural(std::uint8_t* p, std::size_t len, std::uint8_t total) {
  const auto& f = tables().forward;
  std::uint8_t run = total, parity = 0;
  for (std::size_t t = 0; t < len; ++t) {
    const std::uint8_t d = f[pre(p[t]) ^ static_cast<std::uint8_t>(t & 0xFF)];
    p[t] = run;
    parity ^= run;
    run ^= d;
  }
  return parity;
}

std::uint8_t post(std::uint8_t v, std::size_t pos) {
  return rotl(v ^ static_cast<std::uint8_t>(pos & 0xFF) ^ m1, 1);
}

std::uint8_t inverse_natural(std::uint8_t* p, std::size_t len) {
  const auto& inv = tables().inverse;
  const std::size_t n = len - 1;
  std::uint8_t parity = p[n];
  for (std::size_t k = n; k-- > 0;) {
    const std::uint8_t y = p[k];
    parity ^= y;
    const std::uint8_t d = k ? y ^ p[k - 1] : y;
    p[k] = post(inv[d], n - 1 - k);
  }
  return parity;
}

std::uint8_t inverse_reversed(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  const auto& inv = tables().inverse;
  const std::size_t n = len - 1;
  std::uint8_t parity = src[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t a = src[i + 1];
    const std::uint8_t b = i + 2 <= n ? src[i + 2] : 0;
    parity ^= a;
    dst[i] = post(inv[a ^ b], i);
  }
  return parity;
}

void reverse_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  std::reverse_copy(src, src + len, dst);
}

void reverse(std::uint8_t* p, std::size_t len) { std::reverse(p, p + len); }

}  // namespace

const kernel_set portable_kernels = {"portable",      round_reversed,   round_natural,
                                     inverse_natural, inverse_reversed, reverse_copy,
                                     reverse,         to_hex_bytes,     from_hex_bytes};

}  // namespace jami_detail
