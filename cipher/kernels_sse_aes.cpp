// The sse-aes kernels, for x86 with SSSE3 and the AES instructions, 16 bytes at a time:
// AESENCLAST and AESDECLAST with a zero round key apply the S-box (and its inverse) to 16
// bytes, once the row shift they also do is undone beforehand. The rounds themselves are in
// x86_kernels.h. Chosen at run time. Gives the same bytes as the portable kernels.
#include <immintrin.h>

#define JAMI_TARGET __attribute__((target("ssse3,aes")))
#include "x86_kernels.h"

namespace jami_detail {
namespace {

constexpr std::uint8_t low_bits(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }

struct ops : sse_ops {
  // Byte-wise rotation left by k: 16-bit shifts, then the bits that crossed a byte masked away.
  template <int k>
  JAMI_TARGET static V rotl_bytes(V v) {
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, k), splat(low_bits(0xFFu << k))),
                        _mm_and_si128(_mm_srli_epi16(v, 8 - k), splat(low_bits(0xFFu >> (8 - k)))));
  }
  JAMI_TARGET static V sub_bytes(V v) {
    const V inv_shift_rows = _mm_setr_epi8(0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3);
    return _mm_aesenclast_si128(_mm_shuffle_epi8(v, inv_shift_rows), _mm_setzero_si128());
  }
  JAMI_TARGET static V inv_sub_bytes(V v) {
    const V shift_rows = _mm_setr_epi8(0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11);
    return _mm_aesdeclast_si128(_mm_shuffle_epi8(v, shift_rows), _mm_setzero_si128());
  }

  // Layer 1 forward: rotate right by 1, mask, position.
  JAMI_TARGET static V layer1(V v, V pos) { return vxor(vxor(rotl_bytes<7>(v), splat(m1)), pos); }
  JAMI_TARGET static V forward_byte(V v, V pos) {
    return vxor(rotl_bytes<2>(sub_bytes(layer1(v, pos))), splat(m3));
  }
  JAMI_TARGET static V sbox_byte(V v, V pos) { return sub_bytes(layer1(v, pos)); }
  JAMI_TARGET static V inverse_byte(V d, V pos) {
    const V x = inv_sub_bytes(rotl_bytes<6>(vxor(d, splat(m3))));
    return rotl_bytes<1>(vxor(vxor(x, pos), splat(m1)));
  }
};

bool supported() {
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("aes");
}

}  // namespace

const kernel_set sse_aes_kernels = kernels_of<ops>("sse-aes", supported);

}  // namespace jami_detail
