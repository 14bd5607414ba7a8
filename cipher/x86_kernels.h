// Inside the cipher: what the x86 kernel sets share. Their rounds and byte-order reversals
// are written once here, over a "vector operations" struct O that each kernel file defines
// for its own register width and instruction set:
//   V, width                  the register type and its bytes
//   load, store, splat, iota  unaligned access, one byte everywhere, bytes 0, 1, ..., width-1
//   vxor, add, sub            byte-wise
//   prefix_xor                byte i becomes the XOR of bytes 0..i
//   last_byte_everywhere, fold_xor (the XOR of all bytes), low_byte, reversed (byte order)
//   forward_byte(v, pos)      layer 3 of layer 1 forward, at positions pos
//   sbox_byte(v, pos)         the S-box byte of layer 1 forward (the sums ahead)
//   inverse_byte(d, pos)      layer 1 inverse of layer 3 inverse
// GCC inlines target-specific intrinsics only into functions of the same target, so every
// function here takes the including file's JAMI_TARGET, which it defines (as a target
// attribute) before it includes this header. Everything has internal linkage: each kernel
// file compiles its own copy for its own target.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "byte_maps.h"
#include "cipher/jami.h"
#include "gf2_affine.h"
#include "kernels.h"

namespace jami_detail {

namespace {

constexpr std::uint8_t m1 = jami::layer1_mask;
constexpr std::uint8_t m3 = jami::layer3_mask;

// The scalar forms, for the tails.
inline std::uint8_t forward_scalar(std::uint8_t v, std::size_t pos) {
  return layer3_forward(layer1_forward(v, pos));
}
inline std::uint8_t inverse_scalar(std::uint8_t d, std::size_t pos) {
  return layer1_inverse(layer3_inverse(d), pos);
}

// The 16-byte operations of both SSE kernel sets (SSSE3; the byte maps come on top).
struct sse_ops {
  using V = __m128i;
  static constexpr std::size_t width = 16;

  JAMI_TARGET static V load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const V*>(p));
  }
  JAMI_TARGET static void store(std::uint8_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<V*>(p), v);
  }
  JAMI_TARGET static V splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  JAMI_TARGET static V iota() {
    return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }
  JAMI_TARGET static V vxor(V a, V b) { return _mm_xor_si128(a, b); }
  JAMI_TARGET static V add(V a, V b) { return _mm_add_epi8(a, b); }
  JAMI_TARGET static V sub(V a, V b) { return _mm_sub_epi8(a, b); }

  JAMI_TARGET static V prefix_xor(V v) {
    v = _mm_xor_si128(v, _mm_slli_si128(v, 1));
    v = _mm_xor_si128(v, _mm_slli_si128(v, 2));
    v = _mm_xor_si128(v, _mm_slli_si128(v, 4));
    return _mm_xor_si128(v, _mm_slli_si128(v, 8));
  }
  JAMI_TARGET static V last_byte_everywhere(V v) { return _mm_shuffle_epi8(v, splat(15)); }
  JAMI_TARGET static std::uint8_t fold_xor(V v) {
    v = _mm_xor_si128(v, _mm_srli_si128(v, 8));
    v = _mm_xor_si128(v, _mm_srli_si128(v, 4));
    v = _mm_xor_si128(v, _mm_srli_si128(v, 2));
    v = _mm_xor_si128(v, _mm_srli_si128(v, 1));
    return low_byte(v);
  }
  JAMI_TARGET static std::uint8_t low_byte(V v) {
    return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v));
  }
  JAMI_TARGET static V reversed(V v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
  }
};

// The byte maps from GF2P8AFFINE matrices (gf2_affine.h), over a base B that adds to its
// vector operations affine<matrix, constant> (GF2P8AFFINEQB) and affine_inverse<matrix,
// constant> (GF2P8AFFINEINVQB). The constants are template arguments because the
// instructions take them as immediates.
template <typename B>
struct gfni_maps : B {
  using V = typename B::V;

  JAMI_TARGET static V layer1(V v, V pos) {
    return B::vxor(B::template affine<gf2::layer1_matrix, gf2::layer1_constant>(v), pos);
  }
  JAMI_TARGET static V forward_byte(V v, V pos) {
    return B::template affine_inverse<gf2::layer3_matrix, gf2::layer3_constant>(layer1(v, pos));
  }
  JAMI_TARGET static V sbox_byte(V v, V pos) {
    return B::template affine_inverse<gf2::sbox_matrix, 0x63>(layer1(v, pos));
  }
  JAMI_TARGET static V inverse_byte(V d, V pos) {
    const V t = B::template affine<gf2::inverse3_matrix, gf2::inverse3_constant>(d);
    return B::vxor(B::template affine_inverse<gf2::rotl1_matrix, 0>(t),
                   B::template affine<gf2::rotl1_matrix, 0>(B::vxor(pos, B::splat(m1))));
  }
};

// The running XOR is the prefix within the register plus the carry of the previous block;
// the tails go byte by byte.
template <typename O, bool gather>
JAMI_TARGET std::uint8_t round_reversed_t(std::uint8_t* p, std::size_t len,
                                          std::uint8_t* next_sum) {
  using V = typename O::V;
  constexpr std::size_t w = O::width;
  V pos = O::sub(O::splat(position_byte(len - 1)), O::iota());
  V next_pos = O::iota();
  V carry = O::splat(0), parity = carry, sum = carry;
  std::size_t q = 0;
  for (; q + w <= len; q += w) {
    const V e = O::vxor(O::prefix_xor(O::forward_byte(O::load(p + q), pos)), carry);
    O::store(p + q, e);
    parity = O::vxor(parity, e);
    carry = O::last_byte_everywhere(e);
    if constexpr (gather) sum = O::vxor(sum, O::sbox_byte(e, next_pos));
    pos = O::sub(pos, O::splat(position_byte(w)));
    next_pos = O::add(next_pos, O::splat(position_byte(w)));
  }
  std::uint8_t run = O::low_byte(carry), par = O::fold_xor(parity), s = O::fold_xor(sum);
  for (; q < len; ++q) {
    run ^= forward_scalar(p[q], len - 1 - q);
    p[q] = run;
    par ^= run;
    if constexpr (gather) s ^= sbox[layer1_forward(run, q)];
  }
  if constexpr (gather) *next_sum = s;
  return par;
}

template <typename O>
JAMI_TARGET std::uint8_t round_reversed(std::uint8_t* p, std::size_t len, std::uint8_t* next_sum) {
  return next_sum ? round_reversed_t<O, true>(p, len, next_sum)
                  : round_reversed_t<O, false>(p, len, nullptr);
}

template <typename O>
JAMI_TARGET std::uint8_t round_natural(std::uint8_t* p, std::size_t len, std::uint8_t total) {
  using V = typename O::V;
  constexpr std::size_t w = O::width;
  V pos = O::iota();
  V carry = O::splat(total), parity = O::splat(0);
  std::size_t t = 0;
  for (; t + w <= len; t += w) {
    const V d = O::forward_byte(O::load(p + t), pos);
    const V inclusive = O::vxor(O::prefix_xor(d), carry);
    const V out = O::vxor(inclusive, d);
    O::store(p + t, out);
    parity = O::vxor(parity, out);
    carry = O::last_byte_everywhere(inclusive);
    pos = O::add(pos, O::splat(position_byte(w)));
  }
  std::uint8_t run = O::low_byte(carry), par = O::fold_xor(parity);
  for (; t < len; ++t) {
    const std::uint8_t d = forward_scalar(p[t], t);
    p[t] = run;
    par ^= run;
    run ^= d;
  }
  return par;
}

template <typename O>
JAMI_TARGET std::uint8_t inverse_natural(std::uint8_t* p, std::size_t len) {
  using V = typename O::V;
  constexpr std::size_t w = O::width;
  const std::size_t n = len - 1;
  V parity = O::splat(0);
  // From the back, so that the byte before each block is still the input's.
  std::size_t k = n;
  while (k >= w + 1) {
    k -= w;
    const V y = O::load(p + k);
    const V pos = O::sub(O::splat(position_byte(n - 1 - k)), O::iota());
    O::store(p + k, O::inverse_byte(O::vxor(y, O::load(p + k - 1)), pos));
    parity = O::vxor(parity, y);
  }
  std::uint8_t par = O::fold_xor(parity) ^ p[n];
  while (k-- > 0) {
    const std::uint8_t y = p[k];
    par ^= y;
    p[k] = inverse_scalar(k ? y ^ p[k - 1] : y, n - 1 - k);
  }
  return par;
}

template <typename O>
JAMI_TARGET std::uint8_t inverse_reversed(const std::uint8_t* src, std::uint8_t* dst,
                                          std::size_t len) {
  using V = typename O::V;
  constexpr std::size_t w = O::width;
  const std::size_t n = len - 1;
  const std::uint8_t first = src[0];  // before dst, which may start below src, covers it
  V parity = O::splat(0);
  V pos = O::iota();
  std::size_t i = 0;
  for (; i + w + 1 <= n; i += w) {
    const V a = O::load(src + i + 1);
    O::store(dst + i, O::inverse_byte(O::vxor(a, O::load(src + i + 2)), pos));
    parity = O::vxor(parity, a);
    pos = O::add(pos, O::splat(position_byte(w)));
  }
  std::uint8_t par = O::fold_xor(parity) ^ first;
  for (; i < n; ++i) {
    const std::uint8_t a = src[i + 1];
    const std::uint8_t b = i + 2 <= n ? src[i + 2] : 0;
    par ^= a;
    dst[i] = inverse_scalar(a ^ b, i);
  }
  return par;
}

template <typename O>
JAMI_TARGET void reverse_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  constexpr std::size_t w = O::width;
  std::size_t j = 0;
  for (; j + w <= len; j += w) O::store(dst + j, O::reversed(O::load(src + len - j - w)));
  for (; j < len; ++j) dst[j] = src[len - 1 - j];
}

template <typename O>
JAMI_TARGET void reverse(std::uint8_t* p, std::size_t len) {
  using V = typename O::V;
  constexpr std::size_t w = O::width;
  std::size_t i = 0, j = len;  // p[i..j) is still to do
  for (; j - i >= 2 * w; i += w, j -= w) {
    const V front = O::load(p + i);
    const V back = O::load(p + j - w);
    O::store(p + i, O::reversed(back));
    O::store(p + j - w, O::reversed(front));
  }
  for (; j - i >= 2; ++i, --j) {
    const std::uint8_t t = p[i];
    p[i] = p[j - 1];
    p[j - 1] = t;
  }
}

// The kernel set of the operations O, which this machine runs when `supported` says so.
template <typename O>
constexpr kernel_set kernels_of(const char* name, bool (*supported)()) {
  return {name,
          supported,
          round_reversed<O>,
          round_natural<O>,
          inverse_natural<O>,
          inverse_reversed<O>,
          reverse_copy<O>,
          reverse<O>,
          x86_to_hex,
          x86_from_hex};
}

}  // namespace
}  // namespace jami_detail
