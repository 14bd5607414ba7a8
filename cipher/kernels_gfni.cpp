// Kernels for x86 with SSSE3 and GFNI, 16 bytes at a time: the layers' byte maps are one
// GF2P8AFFINE instruction each (see gf2_affine.h), the running XOR as in the AES-NI kernels.
// These are the fastest kernels of the Windows build, which leaves out the 64-byte ones.
// Chosen at run time; the tails go byte by byte. Gives the same bytes as the portable
// kernels.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "cipher/gf2_affine.h"
#include "cipher/jami.h"
#include "cipher/rounds.h"
#include "cipher/tables.h"

#define JAMI_TARGET __attribute__((target("ssse3,gfni")))

namespace jami_detail {

void x86_reverse_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t len);
void x86_reverse(std::uint8_t* p, std::size_t len);
void x86_to_hex(const std::uint8_t* src, std::size_t len, char* dst);
bool x86_from_hex(const char* src, std::size_t len, std::uint8_t* dst);

namespace {

using namespace gf2;
using V = __m128i;

constexpr std::uint8_t m1 = jami::layer1_mask;
constexpr std::uint8_t m3 = jami::layer3_mask;

// The scalar forms, for the tails.
inline std::uint8_t pre(std::uint8_t v) { return rotr(v, 1) ^ m1; }
inline std::uint8_t layer3(std::uint8_t u) { return rotl(sbox[u], 2) ^ m3; }
inline std::uint8_t post(std::uint8_t v, std::size_t pos) {
  return rotl(v ^ static_cast<std::uint8_t>(pos & 0xFF) ^ m1, 1);
}
inline std::uint8_t inverse3(std::uint8_t d) { return inverse_sbox[rotr(d ^ m3, 2)]; }

JAMI_TARGET inline V splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
JAMI_TARGET inline V qsplat(std::uint64_t q) { return _mm_set1_epi64x(static_cast<long long>(q)); }
JAMI_TARGET inline V load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const V*>(p));
}
JAMI_TARGET inline void store(std::uint8_t* p, V v) {
  _mm_storeu_si128(reinterpret_cast<V*>(p), v);
}
JAMI_TARGET inline V iota() {
  return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Layer 3 forward of layer 1 forward: the byte that a round's running XOR takes in.
JAMI_TARGET inline V forward_byte(V v, V pos) {
  const V u =
      _mm_xor_si128(_mm_gf2p8affine_epi64_epi8(v, qsplat(layer1_matrix), layer1_constant), pos);
  return _mm_gf2p8affineinv_epi64_epi8(u, qsplat(layer3_matrix), layer3_constant);
}

// The S-box byte of layer 1 forward, for the sum the next round needs.
JAMI_TARGET inline V sbox_byte(V v, V pos) {
  const V u =
      _mm_xor_si128(_mm_gf2p8affine_epi64_epi8(v, qsplat(layer1_matrix), layer1_constant), pos);
  return _mm_gf2p8affineinv_epi64_epi8(u, qsplat(sbox_matrix), 0x63);
}

// Layer 1 inverse of layer 3 inverse, for a diffused byte d at positions pos.
JAMI_TARGET inline V inverse_byte(V d, V pos) {
  const V t = _mm_gf2p8affine_epi64_epi8(d, qsplat(inverse3_matrix), inverse3_constant);
  const V w = _mm_gf2p8affineinv_epi64_epi8(t, qsplat(rotl1_matrix), 0);
  return _mm_xor_si128(
      w, _mm_gf2p8affine_epi64_epi8(_mm_xor_si128(pos, splat(m1)), qsplat(rotl1_matrix), 0));
}

// Running XOR within the register: byte i becomes the XOR of bytes 0..i.
JAMI_TARGET inline V prefix_xor(V v) {
  v = _mm_xor_si128(v, _mm_slli_si128(v, 1));
  v = _mm_xor_si128(v, _mm_slli_si128(v, 2));
  v = _mm_xor_si128(v, _mm_slli_si128(v, 4));
  return _mm_xor_si128(v, _mm_slli_si128(v, 8));
}

JAMI_TARGET inline V last_byte_everywhere(V v) { return _mm_shuffle_epi8(v, splat(15)); }

JAMI_TARGET inline std::uint8_t fold_xor(V v) {
  v = _mm_xor_si128(v, _mm_srli_si128(v, 8));
  v = _mm_xor_si128(v, _mm_srli_si128(v, 4));
  v = _mm_xor_si128(v, _mm_srli_si128(v, 2));
  v = _mm_xor_si128(v, _mm_srli_si128(v, 1));
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v));
}

JAMI_TARGET inline std::uint8_t low_byte(V v) {
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v));
}

template <bool gather>
JAMI_TARGET std::uint8_t round_reversed_t(std::uint8_t* p, std::size_t len,
                                          std::uint8_t* next_sum) {
  V pos = _mm_sub_epi8(splat(static_cast<std::uint8_t>((len - 1) & 0xFF)), iota());
  V next_pos = iota();
  V carry = _mm_setzero_si128(), parity = carry, sum = carry;
  std::size_t q = 0;
  for (; q + 16 <= len; q += 16) {
    const V e = _mm_xor_si128(prefix_xor(forward_byte(load(p + q), pos)), carry);
    store(p + q, e);
    parity = _mm_xor_si128(parity, e);
    carry = last_byte_everywhere(e);
    if constexpr (gather) sum = _mm_xor_si128(sum, sbox_byte(e, next_pos));
    pos = _mm_sub_epi8(pos, splat(16));
    next_pos = _mm_add_epi8(next_pos, splat(16));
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
  V carry = splat(total), parity = _mm_setzero_si128();
  std::size_t t = 0;
  for (; t + 16 <= len; t += 16) {
    const V d = forward_byte(load(p + t), pos);
    const V inclusive = _mm_xor_si128(prefix_xor(d), carry);
    const V out = _mm_xor_si128(inclusive, d);
    store(p + t, out);
    parity = _mm_xor_si128(parity, out);
    carry = last_byte_everywhere(inclusive);
    pos = _mm_add_epi8(pos, splat(16));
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
  V parity = _mm_setzero_si128();
  // From the back, so that the byte before each block is still the input's.
  std::size_t k = n;
  while (k >= 17) {
    k -= 16;
    const V y = load(p + k);
    const V pos = _mm_sub_epi8(splat(static_cast<std::uint8_t>((n - 1 - k) & 0xFF)), iota());
    store(p + k, inverse_byte(_mm_xor_si128(y, load(p + k - 1)), pos));
    parity = _mm_xor_si128(parity, y);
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
  V parity = _mm_setzero_si128();
  V pos = iota();
  std::size_t i = 0;
  for (; i + 17 <= n; i += 16) {
    const V a = load(src + i + 1);
    store(dst + i, inverse_byte(_mm_xor_si128(a, load(src + i + 2)), pos));
    parity = _mm_xor_si128(parity, a);
    pos = _mm_add_epi8(pos, splat(16));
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

}  // namespace

bool x86_gfni_supported() {
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("gfni");
}

extern const kernel_set x86_gfni_kernels;
const kernel_set x86_gfni_kernels = {"sse-gfni",      round_reversed,   round_natural,
                                     inverse_natural, inverse_reversed, x86_reverse_copy,
                                     x86_reverse,     x86_to_hex,       x86_from_hex};

}  // namespace jami_detail

#endif
