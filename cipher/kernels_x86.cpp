// Kernels for x86 with SSSE3 and the AES instructions, 16 bytes at a time: AESENCLAST and
// AESDECLAST with a zero round key apply the S-box (and its inverse) to 16 bytes, once the
// row shift they also do is undone beforehand. The rounds themselves are in
// kernel_rounds.h. Chosen at run time. Gives the same bytes as the portable kernels.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define JAMI_TARGET __attribute__((target("ssse3,aes")))
#include "cipher/kernel_rounds.h"

namespace jami_detail {
namespace {

struct ops : sse_ops {
  // Byte-wise rotation left by k: 16-bit shifts, then the bits that crossed a byte masked away.
  template <int k>
  JAMI_TARGET static V rotl_bytes(V v) {
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, k), splat(low8(0xFFu << k))),
                        _mm_and_si128(_mm_srli_epi16(v, 8 - k), splat(low8(0xFFu >> (8 - k)))));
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

}  // namespace

// The hex helpers need SSSE3 alone: every x86 kernel set uses them.
#define JAMI_SSSE3 __attribute__((target("ssse3")))

namespace {

JAMI_SSSE3 inline __m128i byte_splat(char b) { return _mm_set1_epi8(b); }

}  // namespace

// Hex 16 bytes (32 digits) at a time: the digit of each nibble by table lookup; on the
// way back, digits and letters validated by range, pairs joined by a multiply-add.
JAMI_SSSE3 void x86_to_hex(const std::uint8_t* src, std::size_t len, char* dst) {
  const __m128i digits =
      _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m128i nibble = byte_splat(0x0F);
  std::size_t i = 0;
  for (; i + 16 <= len; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i hi = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
    const __m128i lo = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_unpacklo_epi8(hi, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i + 16), _mm_unpackhi_epi8(hi, lo));
  }
  to_hex_bytes(src + i, len - i, dst + 2 * i);
}

namespace {

// Values of 16 hex digits; `ok` loses bits where a character is no digit.
JAMI_SSSE3 inline __m128i digit_values(__m128i c, int& ok) {
  const __m128i num = _mm_sub_epi8(c, byte_splat('0'));
  const __m128i is_num = _mm_cmpeq_epi8(_mm_min_epu8(num, byte_splat(9)), num);
  const __m128i alpha = _mm_sub_epi8(_mm_or_si128(c, byte_splat(0x20)), byte_splat('a'));
  const __m128i is_alpha = _mm_cmpeq_epi8(_mm_min_epu8(alpha, byte_splat(5)), alpha);
  ok &= _mm_movemask_epi8(_mm_or_si128(is_num, is_alpha));
  return _mm_or_si128(_mm_and_si128(is_num, num),
                      _mm_and_si128(is_alpha, _mm_add_epi8(alpha, byte_splat(10))));
}

}  // namespace

JAMI_SSSE3 bool x86_from_hex(const char* src, std::size_t len, std::uint8_t* dst) {
  const __m128i weights = _mm_set1_epi16(0x0110);  // high digit times 16, low digit once
  std::size_t i = 0;
  for (; i + 16 <= len; i += 16) {
    int ok = 0xFFFF;
    const __m128i a =
        digit_values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)), ok);
    const __m128i b =
        digit_values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16)), ok);
    if (ok != 0xFFFF) return false;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(dst + i),
        _mm_packus_epi16(_mm_maddubs_epi16(a, weights), _mm_maddubs_epi16(b, weights)));
  }
  return from_hex_bytes(src + 2 * i, len - i, dst + i);
}

bool x86_aes_supported() {
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("aes");
}

extern const kernel_set x86_aes_kernels;
const kernel_set x86_aes_kernels = kernels_of<ops>("sse-aes");

}  // namespace jami_detail

#endif
