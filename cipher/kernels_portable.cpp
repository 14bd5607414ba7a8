// The portable kernels: one byte at a time, with layer 3's byte map as a table in each
// direction. Every other kernel set must give the same bytes.
#include <algorithm>
#include <array>

#include "byte_maps.h"
#include "kernels.h"

namespace jami_detail {
namespace {

template <typename F>
constexpr std::array<std::uint8_t, 256> table_of(F f) {
  std::array<std::uint8_t, 256> t{};
  // The counter is a size_t because an 8-bit one would wrap at 255 and never end the loop.
  for (std::size_t x = 0; x < 256; ++x) t[x] = f(static_cast<std::uint8_t>(x));
  return t;
}

constexpr auto layer3_table = table_of(layer3_forward);
constexpr auto layer3_inverse_table = table_of(layer3_inverse);

// The position enters in layer 1, so layer 3 sees a single byte and 256 entries cover it.
std::uint8_t forward_byte(std::uint8_t v, std::size_t pos) {
  return layer3_table[layer1_forward(v, pos)];
}
std::uint8_t inverse_byte(std::uint8_t d, std::size_t pos) {
  return layer1_inverse(layer3_inverse_table[d], pos);
}

std::uint8_t round_reversed(std::uint8_t* p, std::size_t len, std::uint8_t* next_sum) {
  std::uint8_t run = 0, parity = 0, sum = 0;
  for (std::size_t q = 0; q < len; ++q) {
    run ^= forward_byte(p[q], len - 1 - q);
    p[q] = run;
    parity ^= run;
    // Takes the output byte at ascending position q, and sums bare S-box bytes, not layer 3 bytes.
    if (next_sum) sum ^= sbox[layer1_forward(run, q)];
  }
  if (next_sum) *next_sum = sum;
  return parity;
}

std::uint8_t round_natural(std::uint8_t* p, std::size_t len, std::uint8_t total) {
  std::uint8_t run = total, parity = 0;
  for (std::size_t t = 0; t < len; ++t) {
    const std::uint8_t d = forward_byte(p[t], t);
    // Stored before d joins: if total is the XOR of every d, byte t gets the XOR of d from t on.
    p[t] = run;
    parity ^= run;
    run ^= d;
  }
  return parity;
}

// Needs len of at least 1; the last byte only enters the parity and stays undecoded.
std::uint8_t inverse_natural(std::uint8_t* p, std::size_t len) {
  const std::size_t n = len - 1;
  std::uint8_t parity = p[n];
  // Runs backwards because p[k - 1] must still hold its input value.
  for (std::size_t k = n; k-- > 0;) {
    const std::uint8_t y = p[k];
    parity ^= y;
    p[k] = inverse_byte(k ? y ^ p[k - 1] : y, n - 1 - k);
  }
  return parity;
}

std::uint8_t inverse_reversed(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  const std::size_t n = len - 1;
  std::uint8_t parity = src[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t a = src[i + 1];
    // With len 4, dst gets three bytes, from src[1] ^ src[2], src[2] ^ src[3] and src[3] alone.
    const std::uint8_t b = i + 2 <= n ? src[i + 2] : 0;
    parity ^= a;
    dst[i] = inverse_byte(a ^ b, i);
  }
  return parity;
}

// The two ranges must not overlap, as std::reverse_copy requires.
void reverse_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  std::reverse_copy(src, src + len, dst);
}

void reverse(std::uint8_t* p, std::size_t len) { std::reverse(p, p + len); }

bool supported() { return true; }

}  // namespace

const kernel_set portable_kernels = {
    "portable",       supported,    round_reversed, round_natural, inverse_natural,
    inverse_reversed, reverse_copy, reverse,        to_hex_bytes,  from_hex_bytes};

}  // namespace jami_detail
