// Inside the cipher: the fused, in-place rounds behind encryptFiveTimes and
// decryptFiveTimes, with the choice of kernels open to tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jami_detail {

// One pass over a buffer per round; each kernel works in place. The envelope's byte order
// alternates between passes, so no pass moves bytes to the other end of the buffer:
// - round_reversed: p[0..len) holds a round's input in reverse order; writes the round's
//   output (before its parity byte) in natural order and returns the parity byte. When
//   `next_sum` is given, it also sets it to the XOR over j of sbox[ror1(p[j]) ^ m1 ^ j] of
//   the output, which the following round_natural needs before it starts.
// - round_natural: p[0..len) holds the input in natural order; writes the output in reverse
//   order and returns the parity byte. `total` is the XOR of the round's layer-3 bytes.
// - inverse_natural: p[0..len) holds an inverse round's input in natural order; writes the
//   len-1 output bytes in reverse order to p[0..len-1) and returns the XOR of the len
//   input bytes (0 when the parity byte matches).
// - inverse_reversed: src[0..len) holds the input in reverse order; writes the output in
//   natural order to dst[0..len-1), where dst <= src + 1, and returns the XOR of the input.
// - reverse_copy: dst[0..len) = src[0..len) in reverse order (the buffers apart);
//   reverse: p[0..len) reversed in place.
// - to_hex: two capital hex digits per byte of src[0..len) into dst[0..2 len).
// - from_hex: src[0..2 len) (hex digits, either case) into dst[0..len); false at the first
//   character that is no hex digit (dst then holds no meaning).
struct kernel_set {
  const char* name;
  std::uint8_t (*round_reversed)(std::uint8_t* p, std::size_t len, std::uint8_t* next_sum);
  std::uint8_t (*round_natural)(std::uint8_t* p, std::size_t len, std::uint8_t total);
  std::uint8_t (*inverse_natural)(std::uint8_t* p, std::size_t len);
  std::uint8_t (*inverse_reversed)(const std::uint8_t* src, std::uint8_t* dst, std::size_t len);
  void (*reverse_copy)(const std::uint8_t* src, std::uint8_t* dst, std::size_t len);
  void (*reverse)(std::uint8_t* p, std::size_t len);
  void (*to_hex)(const std::uint8_t* src, std::size_t len, char* dst);
  bool (*from_hex)(const char* src, std::size_t len, std::uint8_t* dst);
};

extern const kernel_set portable_kernels;

// Every kernel set this machine can run, the portable one first and the fastest last.
std::vector<const kernel_set*> available_kernels();
// The set the cipher uses: the fastest one this machine runs, chosen once.
const kernel_set& best_kernels();

// text -> envelope, in the string itself (it grows by 6 bytes, or to the tag alone).
void encrypt_in_place(std::string& text, const kernel_set& k = best_kernels());
// envelope -> text, in the string itself; false (and the string emptied) when the envelope
// cannot be opened or holds the empty text.
bool decrypt_in_place(std::string& envelope, const kernel_set& k = best_kernels());
std::string encrypt_copy(const std::string& text, const kernel_set& k = best_kernels());
std::string decrypt_copy(const std::string& envelope, const kernel_set& k = best_kernels());

// Scalar hex, for the portable set and the tails of the others.
void to_hex_bytes(const std::uint8_t* src, std::size_t len, char* dst);
bool from_hex_bytes(const char* src, std::size_t len, std::uint8_t* dst);

// Five rounds of encryptOnce / decryptOnce, layer by layer: the reference for the above.
std::string reference_encrypt(const std::string& text);
std::string reference_decrypt(const std::string& envelope);

}  // namespace jami_detail
