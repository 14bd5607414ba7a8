// Inside the cipher: the fused, in-place rounds behind encryptFiveTimes and
// decryptFiveTimes, with the choice of kernels open to tests and benchmarks.
#pragma once

#include <string>

#include "cipher/kernels.h"

namespace jami_detail {

// text -> envelope, in the string itself (it grows by 6 bytes, or to the tag alone).
void encrypt_in_place(std::string& text, const kernel_set& k = best_kernels());
// envelope -> text, in the string itself; false (and the string emptied) when the envelope
// cannot be opened or holds the empty text.
bool decrypt_in_place(std::string& envelope, const kernel_set& k = best_kernels());
std::string encrypt_copy(const std::string& text, const kernel_set& k = best_kernels());
std::string decrypt_copy(const std::string& envelope, const kernel_set& k = best_kernels());

// Five rounds of encryptOnce / decryptOnce, layer by layer: the reference for the above.
std::string reference_encrypt(const std::string& text);
std::string reference_decrypt(const std::string& envelope);

}  // namespace jami_detail
