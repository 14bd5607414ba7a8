// Kernels for x86 with SSSE3 and the AES instructions, 16 bytes at a time: AESENCLAST and
// AESDECLAST with a zero round key apply the S-box (and its inverse) to 16 bytes, once the
// row shift they also do is undone beforehand. The running XOR is a log-step prefix within
// the register plus the carry of the previous block. Chosen at run time; the tails go
// byte by byte. Gives the same bytes as the portable kernels.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "cipher/jami.h"
#include "cipher/rounds.h"
#include "cipher/tables.h"

#define JAMI_TARGET __attribute__((target("ssse3,aes")))

namespace jami_detail {
namespace {

constexpr std::uint8_t m1 = jami::layer1_mask;
constexpr std::uint8_t m3 = jami::layer3_mask;

JAMI_TARGET inline __m128i splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }

JAMI_TARGET inline __m128i iota() {
  return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Byte-wise rotations: 16-bit shifts, then the bits that crossed a byte masked away.
JAMI_TARGET inline __m128i rotr1(__m128i v) {
  return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), splat(0x7F)),
                      _mm_and_si128(_mm_slli_epi16(v, 7), splat(0x80)));
}
JAMI_TARGET inline __m128i rotl1(__m128i v) {
  return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 1), splat(0xFE)),
                      _mm_and_si128(_mm_srli_epi16(v, 7), splat(0x01)));
}
JAMI_TARGET inline __m128i rotl2(__m128i v) {
  return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 2), splat(0xFC)),
                      _mm_and_si128(_mm_srli_epi16(v, 6), splat(0x03)));
}
JAMI_TARGET inline __m128i rotr2(__m128i v) {
  return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), splat(0x3F)),
                      _mm_and_si128(_mm_slli_epi16(v, 6), splat(0xC0)));
}

JAMI_TARGET inline __m128i sub_bytes(__m128i v) {
  const __m128i inv_shift_rows =
      _mm_setr_epi8(0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3);
  return _mm_aesenclast_si128(_mm_shuffle_epi8(v, inv_shift_rows), _mm_setzero_si128());
}
JAMI_TARGET inline __m128i inv_sub_bytes(__m128i v) {
  const __m128i shift_rows = _mm_setr_epi8(0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11);
  return _mm_aesdeclast_si128(_mm_shuffle_epi8(v, shift_rows), _mm_setzero_si128());
}

// Running XOR within the register: byte i becomes the XOR of bytes 0..i.
JAMI_TARGET inline __m128i prefix_xor(__m128i v) {
  v = _mm_xor_si128(v, _mm_slli_si128(v, 1));
  v = _mm_xor_si128(v, _mm_slli_si128(v, 2));
  v = _mm_xor_si128(v, _mm_slli_si128(v, 4));
  return _mm_xor_si128(v, _mm_slli_si128(v, 8));
}

JAMI_TARGET inline __m128i last_byte_everywhere(__m128i v) {
  return _mm_shuffle_epi8(v, splat(15));
}

JAMI_TARGET inline std::uint8_t fold_xor(__m128i v) {
  v = _mm_xor_si128(v, _mm_srli_si128(v, 8));
  v = _mm_xor_si128(v, _mm_srli_si128(v, 4));
  v = _mm_xor_si128(v, _mm_srli_si128(v, 2));
  v = _mm_xor_si128(v, _mm_srli_si128(v, 1));
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v));
}

JAMI_TARGET inline std::uint8_t low_byte(__m128i v) {
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v));
}

inline std::uint8_t pre(std::uint8_t v) { return rotr(v, 1) ^ m1; }
inline std::uint8_t layer3(std::uint8_t u) { return rotl(sbox[u], 2) ^ m3; }
inline std::uint8_t post(std::uint8_t v, std::size_t pos) {
  return rotl(v ^ static_cast<std::uint8_t>(pos & 0xFF) ^ m1, 1);
}
inline std::uint8_t inverse3(std::uint8_t d) { return inverse_sbox[rotr(d ^ m3, 2)]; }

template <bool gather>
JAMI_TARGET std::uint8_t round_reversed_t(std::uint8_t* p, std::size_t len,
                                          std::uint8_t* next_sum) {
  const __m128i vm1 = splat(m1), vm3 = splat(m3);
  __m128i pos = _mm_sub_epi8(splat(static_cast<std::uint8_t>((len - 1) & 0xFF)), iota());
  __m128i next_pos = iota();
  __m128i carry = _mm_setzero_si128(), parity = carry, sum = carry;
  std::size_t q = 0;
  for (; q + 16 <= len; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q));
    const __m128i d =
        _mm_xor_si128(rotl2(sub_bytes(_mm_xor_si128(_mm_xor_si128(rotr1(v), vm1), pos))), vm3);
    const __m128i e = _mm_xor_si128(prefix_xor(d), carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + q), e);
    parity = _mm_xor_si128(parity, e);
    carry = last_byte_everywhere(e);
    if constexpr (gather)
      sum = _mm_xor_si128(sum, sub_bytes(_mm_xor_si128(_mm_xor_si128(rotr1(e), vm1), next_pos)));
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
  const __m128i vm1 = splat(m1), vm3 = splat(m3);
  __m128i pos = iota();
  __m128i carry = splat(total), parity = _mm_setzero_si128();
  std::size_t t = 0;
  for (; t + 16 <= len; t += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t));
    const __m128i d =
        _mm_xor_si128(rotl2(sub_bytes(_mm_xor_si128(_mm_xor_si128(rotr1(v), vm1), pos))), vm3);
    const __m128i inclusive = _mm_xor_si128(prefix_xor(d), carry);
    const __m128i out = _mm_xor_si128(inclusive, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + t), out);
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

JAMI_TARGET inline __m128i inverse_block(__m128i d, __m128i pos) {
  const __m128i x = inv_sub_bytes(rotr2(_mm_xor_si128(d, splat(m3))));
  return rotl1(_mm_xor_si128(_mm_xor_si128(x, pos), splat(m1)));
}

JAMI_TARGET std::uint8_t inverse_natural(std::uint8_t* p, std::size_t len) {
  const std::size_t n = len - 1;
  __m128i parity = _mm_setzero_si128();
  // From the back, so that the byte before each block is still the input's.
  std::size_t k = n;
  while (k >= 17) {
    k -= 16;
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1));
    const __m128i pos = _mm_sub_epi8(splat(static_cast<std::uint8_t>((n - 1 - k) & 0xFF)), iota());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k),
                     inverse_block(_mm_xor_si128(y, before), pos));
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
  __m128i parity = _mm_setzero_si128();
  __m128i pos = iota();
  std::size_t i = 0;
  for (; i + 17 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 1));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), inverse_block(_mm_xor_si128(a, b), pos));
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

// The byte order and hex helpers need SSSE3 alone: every x86 kernel set uses them.
#define JAMI_SSSE3 __attribute__((target("ssse3")))

namespace {

JAMI_SSSE3 inline __m128i byte_splat(char b) { return _mm_set1_epi8(b); }

JAMI_SSSE3 inline __m128i reversed(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

}  // namespace

// Byte order reversed 16 bytes at a time, for every x86 kernel set.
JAMI_SSSE3 void x86_reverse_copy(const std::uint8_t* src, std::uint8_t* dst, std::size_t len) {
  std::size_t j = 0;
  for (; j + 16 <= len; j += 16)
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(dst + j),
        reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + len - j - 16))));
  for (; j < len; ++j) dst[j] = src[len - 1 - j];
}

JAMI_SSSE3 void x86_reverse(std::uint8_t* p, std::size_t len) {
  std::size_t i = 0, j = len;  // p[i..j) is still to do
  for (; j - i >= 32; i += 16, j -= 16) {
    const __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), reversed(back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j - 16), reversed(front));
  }
  for (; j - i >= 2; ++i, --j) {
    const std::uint8_t t = p[i];
    p[i] = p[j - 1];
    p[j - 1] = t;
  }
}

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
const kernel_set x86_aes_kernels = {"sse-aes",       round_reversed,   round_natural,
                                    inverse_natural, inverse_reversed, x86_reverse_copy,
                                    x86_reverse,     x86_to_hex,       x86_from_hex};

}  // namespace jami_detail

#endif
