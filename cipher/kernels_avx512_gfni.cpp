// The avx512-gfni kernels, for x86-64 with AVX-512 (byte and word instructions) and GFNI, 64
// bytes at a time: the layers' byte maps are one GF2P8AFFINE instruction each (see
// gf2_affine.h); the rounds themselves are in x86_kernels.h. The running XOR's prefix goes
// within each 16-byte lane, then across the four lanes. Chosen at run time. Gives the same
// bytes as the portable kernels.
#include <immintrin.h>

#define JAMI_TARGET __attribute__((target("avx512f,avx512bw,gfni")))
#include "x86_kernels.h"

namespace jami_detail {
namespace {

struct avx512_base {
  using V = __m512i;
  static constexpr std::size_t width = 64;

  JAMI_TARGET static V load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
  JAMI_TARGET static void store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
  JAMI_TARGET static V splat(std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
  JAMI_TARGET static V iota() {
    alignas(64) static const std::uint8_t k[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    return _mm512_load_si512(k);
  }
  JAMI_TARGET static V vxor(V a, V b) { return _mm512_xor_si512(a, b); }
  JAMI_TARGET static V add(V a, V b) { return _mm512_add_epi8(a, b); }
  JAMI_TARGET static V sub(V a, V b) { return _mm512_sub_epi8(a, b); }

  JAMI_TARGET static V prefix_xor(V v) {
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
  JAMI_TARGET static V last_byte_everywhere(V v) {
    return _mm512_shuffle_epi8(_mm512_shuffle_i64x2(v, v, 0xFF), splat(15));
  }
  JAMI_TARGET static std::uint8_t fold_xor(V v) {
    const __m256i h = _mm256_xor_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    return sse_ops::fold_xor(
        _mm_xor_si128(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1)));
  }
  JAMI_TARGET static std::uint8_t low_byte(V v) {
    return sse_ops::low_byte(_mm512_castsi512_si128(v));
  }
  JAMI_TARGET static V reversed(V v) {
    const V in_lanes =
        _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(_mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7,
                                                                    6, 5, 4, 3, 2, 1, 0)));
    return _mm512_shuffle_i64x2(in_lanes, in_lanes, 0x1B);
  }

  template <std::uint64_t matrix, std::uint8_t constant>
  JAMI_TARGET static V affine(V v) {
    return _mm512_gf2p8affine_epi64_epi8(v, _mm512_set1_epi64(static_cast<long long>(matrix)),
                                         constant);
  }
  template <std::uint64_t matrix, std::uint8_t constant>
  JAMI_TARGET static V affine_inverse(V v) {
    return _mm512_gf2p8affineinv_epi64_epi8(v, _mm512_set1_epi64(static_cast<long long>(matrix)),
                                            constant);
  }
};
using ops = gfni_maps<avx512_base>;

bool supported() {
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("gfni");
}

}  // namespace

const kernel_set avx512_gfni_kernels = kernels_of<ops>("avx512-gfni", supported);

}  // namespace jami_detail
