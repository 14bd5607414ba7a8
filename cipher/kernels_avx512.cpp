// Kernels for x86 with AVX-512 (byte and word instructions) and GFNI, 64 bytes at a time.
// GF2P8AFFINEINVQB computes an affine map of the field inverse, so a layer-3 byte, with its
// rotation and mask folded into the matrix, costs one instruction; layer 1 is one
// GF2P8AFFINEQB and one XOR. The running XOR is a log-step prefix within each 16-byte lane,
// then across the four lanes. Chosen at run time; the tails go byte by byte. Gives the same
// bytes as the portable kernels.
#if defined(__x86_64__)

// GCC 12's AVX-512 headers start some intrinsics from an "undefined" register, which its
// own flow analysis then reports as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include "cipher/gf2_affine.h"
#include "cipher/jami.h"
#include "cipher/rounds.h"
#include "cipher/tables.h"

#define JAMI_TARGET __attribute__((target("avx512f,avx512bw,gfni")))

namespace jami_detail {
namespace {

constexpr std::uint8_t m1 = jami::layer1_mask;
constexpr std::uint8_t m3 = jami::layer3_mask;
using namespace gf2;

// The scalar forms, for the tails.
inline std::uint8_t pre(std::uint8_t v) { return rotr(v, 1) ^ m1; }
inline std::uint8_t layer3(std::uint8_t u) { return rotl(sbox[u], 2) ^ m3; }
inline std::uint8_t post(std::uint8_t v, std::size_t pos) {
  return rotl(v ^ static_cast<std::uint8_t>(pos & 0xFF) ^ m1, 1);
}
inline std::uint8_t inverse3(std::uint8_t d) { return inverse_sbox[rotr(d ^ m3, 2)]; }

using V = __m512i;

JAMI_TARGET inline V splat(std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
JAMI_TARGET inline V qsplat(std::uint64_t q) {
  return _mm512_set1_epi64(static_cast<long long>(q));
}
JAMI_TARGET inline V load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
JAMI_TARGET inline void store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }

JAMI_TARGET inline V iota() {
  alignas(64) static const std::uint8_t k[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  return _mm512_load_si512(k);
}

// Layer 3 forward of layer 1 forward: the byte that a round's running XOR takes in.
JAMI_TARGET inline V forward_byte(V v, V pos) {
  const V u = _mm512_xor_si512(
      _mm512_gf2p8affine_epi64_epi8(v, qsplat(layer1_matrix), layer1_constant), pos);
  return _mm512_gf2p8affineinv_epi64_epi8(u, qsplat(layer3_matrix), layer3_constant);
}

// The S-box byte of layer 1 forward, for the sum the next round needs.
JAMI_TARGET inline V sbox_byte(V v, V pos) {
  const V u = _mm512_xor_si512(
      _mm512_gf2p8affine_epi64_epi8(v, qsplat(layer1_matrix), layer1_constant), pos);
  return _mm512_gf2p8affineinv_epi64_epi8(u, qsplat(sbox_matrix), 0x63);
}

// Layer 1 inverse of layer 3 inverse, for a diffused byte d at positions pos.
JAMI_TARGET inline V inverse_byte(V d, V pos) {
  const V t = _mm512_gf2p8affine_epi64_epi8(d, qsplat(inverse3_matrix), inverse3_constant);
  const V w = _mm512_gf2p8affineinv_epi64_epi8(t, qsplat(rotl1_matrix), 0);
  return _mm512_xor_si512(
      w, _mm512_gf2p8affine_epi64_epi8(_mm512_xor_si512(pos, splat(m1)), qsplat(rotl1_matrix), 0));
}

// Running XOR over the 64 bytes: byte i becomes the XOR of bytes 0..i.
JAMI_TARGET inline V prefix_xor(V v) {
  v = _mm512_xor_si512(v, _mm512_bslli_epi128(v, 1));
  v = _mm512_xor_si512(v, _mm512_bslli_epi128(v, 2));
  v = _mm512_xor_si512(v, _mm512_bslli_epi128(v, 4));
  v = _mm512_xor_si512(v, _mm512_bslli_epi128(v, 8));
  // Each lane's total in all of its bytes, then the XOR of the lanes below each lane.
  V t = _mm512_shuffle_epi8(v, splat(15));
  const V zero = _mm512_setzero_si512();
  t = _mm512_xor_si512(t, _mm512_alignr_epi64(t, zero, 6));
  t = _mm512_xor_si512(t, _mm512_alignr_epi64(t, zero, 4));
  return _mm512_xor_si512(v, _mm512_alignr_epi64(t, zero, 6));
}

JAMI_TARGET inline V last_byte_everywhere(V v) {
  return _mm512_shuffle_epi8(_mm512_shuffle_i64x2(v, v, 0xFF), splat(15));
}

JAMI_TARGET inline std::uint8_t fold_xor(V v) {
  __m256i h = _mm256_xor_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
  __m128i x = _mm_xor_si128(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
  x = _mm_xor_si128(x, _mm_srli_si128(x, 8));
  x = _mm_xor_si128(x, _mm_srli_si128(x, 4));
  x = _mm_xor_si128(x, _mm_srli_si128(x, 2));
  x = _mm_xor_si128(x, _mm_srli_si128(x, 1));
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(x));
}

JAMI_TARGET inline std::uint8_t low_byte(V v) {
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(v)));
}

template <bool gather>
JAMI_TARGET std::uint8_t round_reversed_t(std::uint8_t* p, std::size_t len,
                                          std::uint8_t* next_sum) {
  V pos = _mm512_sub_epi8(splat(static_cast<std::uint8_t>((len - 1) & 0xFF)), iota());
  V next_pos = iota();
  V carry = _mm512_setzero_si512(), parity = carry, sum = carry;
  std::size_t q = 0;
  for (; q + 64 <= len; q += 64) {
    const V e = _mm512_xor_si512(prefix_xor(forward_byte(load(p + q), pos)), carry);
    store(p + q, e);
    parity = _mm512_xor_si512(parity, e);
    carry = last_byte_everywhere(e);
    if constexpr (gather) sum = _mm512_xor_si512(sum, sbox_byte(e, next_pos));
    pos = _mm512_sub_epi8(pos, splat(64));
    next_pos = _mm512_add_epi8(next_pos, splat(64));
  }
  std::uint8_t run = low_byte(carry), par = fold_xor(parity), s = fold_xor(sum);
  for (; q < len; ++q) {
    run ^= layer3(pre(p[q]) ^ static_cast<std::uint8_t>((len - 1 - q) & 0xFF));
    p[q] = run;
    par ^= run;
    if constexpr (gather) s ^= sbox[pre(run) ^ static_cast<std::uint8_t>(q & 0xFF)];
  }
  if constexpr (gather) *next_sum = s;
  return par;
}

JAMI_TARGET std::uint8_t round_reversed(std::uint8_t* p, std::size_t len, std::uint8_t* next_sum) {
  return next_sum ? round_reversed_t<true>(p, len, next_sum)
                  : round_reversed_t<false>(p, len, nullptr);
}

JAMI_TARGET std::uint8_t round_natural(std::uint8_t* p, std::size_t len, std::uint8_t total) {
  V pos = iota();
  V carry = splat(total), parity = _mm512_setzero_si512();
  std::size_t t = 0;
  for (; t + 64 <= len; t += 64) {
    const V d = forward_byte(load(p + t), pos);
    const V inclusive = _mm512_xor_si512(prefix_xor(d), carry);
    const V out = _mm512_xor_si512(inclusive, d);
    store(p + t, out);
    parity = _mm512_xor_si512(parity, out);
    carry = last_byte_everywhere(inclusive);
    pos = _mm512_add_epi8(pos, splat(64));
  }
  std::uint8_t run = low_byte(carry), par = fold_xor(parity);
  for (; t < len; ++t) {
    const std::uint8_t d = layer3(pre(p[t]) ^ static_cast<std::uint8_t>(t & 0xFF));
    p[t] = run;
    par ^= run;
    run ^= d;
  }
  return par;
}

JAMI_TARGET std::uint8_t inverse_natural(std::uint8_t* p, std::size_t len) {
  const std::size_t n = len - 1;
  V parity = _mm512_setzero_si512();
  // From the back, so that the byte before each block is still the input's.
  std::size_t k = n;
  while (k >= 65) {
    k -= 64;
    const V y = load(p + k);
    const V pos = _mm512_sub_epi8(splat(static_cast<std::uint8_t>((n - 1 - k) & 0xFF)), iota());
    store(p + k, inverse_byte(_mm512_xor_si512(y, load(p + k - 1)), pos));
    parity = _mm512_xor_si512(parity, y);
  }
  std::uint8_t par = fold_xor(parity) ^ p[n];
  while (k-- > 0) {
    const std::uint8_t y = p[k];
    par ^= y;
    p[k] = post(inverse3(k ? y ^ p[k - 1] : y), n - 1 - k);
  }
  return par;
}

JAMI_TARGET std::uint8_t inverse_reversed(const std::uint8_t* src, std::uint8_t* dst,
                                          std::size_t len) {
  const std::size_t n = len - 1;
  const std::uint8_t first = src[0];  // before dst, which may start below src, covers it
  V parity = _mm512_setzero_si512();
  V pos = iota();
  std::size_t i = 0;
  for (; i + 65 <= n; i += 64) {
    const V a = load(src + i + 1);
    store(dst + i, inverse_byte(_mm512_xor_si512(a, load(src + i + 2)), pos));
    parity = _mm512_xor_si512(parity, a);
    pos = _mm512_add_epi8(pos, splat(64));
  }
  std::uint8_t par = fold_xor(parity) ^ first;
  for (; i < n; ++i) {
    const std::uint8_t a = src[i + 1];
    const std::uint8_t b = i + 2 <= n ? src[i + 2] : 0;
    par ^= a;
    dst[i] = post(inverse3(a ^ b), i);
  }
  return par;
}

JAMI_TARGET inline V reversed(V v) {
  const V in_lanes = _mm512_shuffle_epi8(
      v,
      _mm512_broadcast_i32x4(_mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)));
  return _mm512_shuffle_i64x2(in_lanes, in_lanes, 0x1B);
}

JAMI_TARGET void reverse_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  std::size_t j = 0;
  for (; j + 64 <= len; j += 64) store(dst + j, reversed(load(src + len - j - 64)));
  for (; j < len; ++j) dst[j] = src[len - 1 - j];
}

JAMI_TARGET void reverse(std::uint8_t* p, std::size_t len) {
  std::size_t i = 0, j = len;  // p[i..j) is still to do
  for (; j - i >= 128; i += 64, j -= 64) {
    const V front = load(p + i);
    const V back = load(p + j - 64);
    store(p + i, reversed(back));
    store(p + j - 64, reversed(front));
  }
  for (; j - i >= 2; ++i, --j) {
    const std::uint8_t t = p[i];
    p[i] = p[j - 1];
    p[j - 1] = t;
  }
}

}  // namespace

bool x86_avx512_supported() {
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("gfni");
}

void x86_to_hex(const std::uint8_t* src, std::size_t len, char* dst);
bool x86_from_hex(const char* src, std::size_t len, std::uint8_t* dst);

extern const kernel_set x86_avx512_kernels;
const kernel_set x86_avx512_kernels = {"avx512-gfni",   round_reversed,   round_natural,
                                       inverse_natural, inverse_reversed, reverse_copy,
                                       reverse,         x86_to_hex,       x86_from_hex};

}  // namespace jami_detail

#endif
