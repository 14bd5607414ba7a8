// Inside the cipher: the kernel sets, which do the work of the rounds and of the hex
// transport. Every set is declared here; the build decides which are compiled
// (cipher/CMakeLists.txt lists them), and each compiled set says whether this machine runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jami_detail {

// One pass over a buffer per round; each kernel works in place. The envelope's byte order
// alternates between passes, so no pass moves bytes to the other end of the buffer:
// - round_reversed: p[0..len) holds a round's input in reverse order; writes the round's
//   output (before its parity byte) in natural order and returns the parity byte. When
//   `next_sum` is given, it also sets it to the XOR over j of sbox[layer1_forward(p[j], j)]
//   of the output, which the following round_natural needs before it starts.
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
  bool (*supported)();  // whether this machine has the instructions the set uses
  std::uint8_t (*round_reversed)(std::uint8_t* p, std::size_t len, std::uint8_t* next_sum);
  std::uint8_t (*round_natural)(std::uint8_t* p, std::size_t len, std::uint8_t total);
  std::uint8_t (*inverse_natural)(std::uint8_t* p, std::size_t len);
  std::uint8_t (*inverse_reversed)(const std::uint8_t* src, std::uint8_t* dst, std::size_t len);
  void (*reverse_copy)(const std::uint8_t* src, std::uint8_t* dst, std::size_t len);
  void (*reverse)(std::uint8_t* p, std::size_t len);
  void (*to_hex)(const std::uint8_t* src, std::size_t len, char* dst);
  bool (*from_hex)(const char* src, std::size_t len, std::uint8_t* dst);
};

// The sets, each defined in kernels_<name>.cpp.
extern const kernel_set portable_kernels;     // byte by byte, every machine
extern const kernel_set sse_aes_kernels;      // x86: SSSE3 and AES-NI, 16 bytes at a time
extern const kernel_set sse_gfni_kernels;     // x86: SSSE3 and GFNI, 16 bytes at a time
extern const kernel_set avx512_gfni_kernels;  // x86-64: AVX-512BW and GFNI, 64 bytes at a time

// The sets this build compiled, slowest first (generated from cipher/CMakeLists.txt).
std::span<const kernel_set* const> compiled_kernels();
// Those of them this machine runs, the portable one first and the fastest last.
std::vector<const kernel_set*> available_kernels();
// The set the cipher uses: the fastest one this machine runs, chosen once.
const kernel_set& best_kernels();

// Scalar hex (in hex.cpp), for the portable set and the tails of the others.
void to_hex_bytes(const std::uint8_t* src, std::size_t len, char* dst);
bool from_hex_bytes(const char* src, std::size_t len, std::uint8_t* dst);
// Hex with SSSE3 (in x86_hex.cpp), which every x86 set has.
void x86_to_hex(const std::uint8_t* src, std::size_t len, char* dst);
bool x86_from_hex(const char* src, std::size_t len, std::uint8_t* dst);

}  // namespace jami_detail
