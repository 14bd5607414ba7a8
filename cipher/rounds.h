// Inside the cipher: the fused, in-place rounds behind encryptFiveTimes and
// decryptFiveTimes, with the choice of kernels open to tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernels.h"

namespace jami_detail {

// text -> envelope, in the string itself (it grows by 6 bytes, or to the tag alone).
void encrypt_in_place(std::string& text, const kernel_set& k = best_kernels());
// envelope -> text, in the string itself; false (and the string emptied) when the envelope
// cannot be opened or holds the empty text.
bool decrypt_in_place(std::string& envelope, const kernel_set& k = best_kernels());
std::string encrypt_copy(const std::string& text, const kernel_set& k = best_kernels());
std::string decrypt_copy(const std::string& envelope, const kernel_set& k = best_kernels());

// The same over a buffer of the caller's (the file container's mapped file), told after each
// of the `passes` passes over it.
struct PassHook {
  void (*call)(void* context, int passes_done) = nullptr;
  void* context = nullptr;
};
constexpr int passes = 6;  // the reversal, then the five rounds
// b has n + 6 bytes, the text in b[3..3+n) (n >= 1); leaves the envelope in b.
void encrypt_buffer(std::uint8_t* b, std::size_t n, PassHook hook = {},
                    const kernel_set& k = best_kernels());
// b[0..size) holds an envelope; leaves the text in b[0..n) and answers n, or 0 when the
// envelope cannot be opened or holds the empty text.
std::size_t decrypt_buffer(std::uint8_t* b, std::size_t size, PassHook hook = {},
                           const kernel_set& k = best_kernels());

// Five rounds of encryptOnce / decryptOnce, layer by layer: the reference for the above.
std::string reference_encrypt(const std::string& text);
std::string reference_decrypt(const std::string& envelope);

}  // namespace jami_detail
