// The layers and single rounds, each as a separate pass that returns a new text. They are
// the straightforward form of the cipher: the fused rounds in rounds.cpp must give the same
// bytes, and the tests hold them to it.
#include <stdexcept>
#include <utility>

#include "byte_maps.h"
#include "cipher/jami.h"

namespace {

// The cast to an unsigned byte matters where char is signed: 0x80 would otherwise widen to a
// negative number.
std::uint8_t at(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// A text whose byte i is f(byte i, i).
template <typename F>
std::string each_byte(const std::string& text, F f) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(f(at(text, i), i));
  return out;
}

}  // namespace

// Each byte is mapped together with its index, so decryption must undo the reversal first, or
// bytes would meet the wrong index.
std::string jami::layer1_bitwise(const std::string& text, bool forward) {
  using namespace jami_detail;
  if (forward)
    return each_byte(text, [](std::uint8_t v, std::size_t i) { return layer1_forward(v, i); });
  return each_byte(text, [](std::uint8_t v, std::size_t i) { return layer1_inverse(v, i); });
}

// Reversing twice restores the text, so both directions run the same code.
std::string jami::layer2_permutation(const std::string& text, bool /*forward*/) {
  std::string out = text;
  // j is one past the right-hand byte; the test i + 1 < j leaves a middle byte alone and handles
  // empty text without wrapping.
  for (std::size_t i = 0, j = out.size(); i + 1 < j; ++i, --j) std::swap(out[i], out[j - 1]);
  return out;
}

std::string jami::layer3_sbox(const std::string& text, bool forward) {
  using namespace jami_detail;
  if (forward)
    return each_byte(text, [](std::uint8_t v, std::size_t) { return layer3_forward(v); });
  return each_byte(text, [](std::uint8_t v, std::size_t) { return layer3_inverse(v); });
}

std::string jami::layer4_diffusion(const std::string& text, bool forward) {
  std::string out = text;
  if (forward) {
    // out[i - 1] is already changed here, which makes a running XOR: 01 02 03 becomes 01 03 00.
    for (std::size_t i = 1; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ out[i - 1]);
  } else {
    // Runs from the end so that out[i - 1] is still undecoded: 01 03 00 gives back 01 02 03.
    for (std::size_t i = out.size(); i-- > 1;) out[i] = static_cast<char>(out[i] ^ out[i - 1]);
  }
  return out;
}

std::string jami::layer5_checksum(const std::string& text, bool forward) {
  if (forward) {
    std::uint8_t parity = 0;
    for (const char c : text) parity ^= static_cast<std::uint8_t>(c);
    std::string out = text;
    // The text grows by one byte: 01 03 00 gets parity 02.
    out.push_back(static_cast<char>(parity));
    return out;
  }
  // Without this, size() - 1 below would wrap around.
  if (text.empty()) return text;
  std::uint8_t parity = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) parity ^= at(text, i);
  if (parity != at(text, text.size() - 1)) throw std::runtime_error("Checksum verification failed");
  return text.substr(0, text.size() - 1);
}

std::string jami::encryptOnce(const std::string& text) {
  // Otherwise the checksum layer would turn empty text into a single zero byte.
  if (text.empty()) return text;
  return layer5_checksum(
      layer4_diffusion(layer3_sbox(layer2_permutation(layer1_bitwise(text, true), true), true),
                       true),
      true);
}

// Undoes the layers last to first, so a parity mismatch throws before any other layer runs.
std::string jami::decryptOnce(const std::string& text) {
  if (text.empty()) return text;
  return layer1_bitwise(
      layer2_permutation(layer3_sbox(layer4_diffusion(layer5_checksum(text, false), false), false),
                         false),
      false);
}
