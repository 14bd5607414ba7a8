// Inside the cipher: the layers' byte maps as GF2P8AFFINEQB / GF2P8AFFINEINVQB matrices, for
// the GFNI kernels. GF2P8AFFINEINVQB computes an affine map of the field inverse, so a layer-3
// byte, with its rotation and mask folded into the matrix, costs one instruction.
#pragma once

#include <cstdint>

#include "byte_maps.h"
#include "cipher/jami.h"

namespace jami_detail::gf2 {

// Linear parts of the AES S-box's affine map and of its inverse.
constexpr std::uint8_t aes_linear(std::uint8_t z) {
  return static_cast<std::uint8_t>(z ^ rotl(z, 1) ^ rotl(z, 2) ^ rotl(z, 3) ^ rotl(z, 4));
}
constexpr std::uint8_t aes_inverse_linear(std::uint8_t z) {
  return static_cast<std::uint8_t>(rotl(z, 1) ^ rotl(z, 3) ^ rotl(z, 6));
}

// The GF2P8AFFINE matrix of an affine byte map f: byte 7 - i holds the input bits that
// make output bit i. The constant is f(0).
template <typename F>
constexpr std::uint64_t matrix(F f) {
  std::uint64_t m = 0;
  for (int j = 0; j < 8; ++j) {
    const std::uint8_t column = f(static_cast<std::uint8_t>(1u << j)) ^ f(0);
    for (int i = 0; i < 8; ++i)
      if (column >> i & 1) m |= std::uint64_t{1} << (8 * (7 - i) + j);
  }
  return m;
}

// Applied to the field inverse: the S-box's affine map, then layer 3's rotation and mask.
inline constexpr auto layer3_post = [](std::uint8_t z) -> std::uint8_t {
  return rotl(static_cast<std::uint8_t>(aes_linear(z) ^ 0x63), 2) ^ jami::layer3_mask;
};
// Applied to the field inverse: the S-box's affine map alone (for the sums ahead).
inline constexpr auto sbox_post = [](std::uint8_t z) -> std::uint8_t {
  return static_cast<std::uint8_t>(aes_linear(z) ^ 0x63);
};
// Inverse of layer 3 up to the field inverse: unmask, rotate right by 2, undo the affine map.
inline constexpr auto inverse3_pre = [](std::uint8_t d) -> std::uint8_t {
  return aes_inverse_linear(static_cast<std::uint8_t>(rotr(d ^ jami::layer3_mask, 2) ^ 0x63));
};
// Applied to the field inverse: layer 1's left rotation (its mask and position come after).
inline constexpr auto rotl1_map = [](std::uint8_t z) -> std::uint8_t { return rotl(z, 1); };

// Layer 1 forward without the position byte, which the kernels add afterwards.
inline constexpr std::uint64_t layer1_matrix = matrix(layer1_unplaced);
inline constexpr std::uint8_t layer1_constant = layer1_unplaced(0);
inline constexpr std::uint64_t layer3_matrix = matrix(layer3_post);
inline constexpr std::uint8_t layer3_constant = layer3_post(0);
inline constexpr std::uint64_t sbox_matrix = matrix(sbox_post);
inline constexpr std::uint64_t inverse3_matrix = matrix(inverse3_pre);
inline constexpr std::uint8_t inverse3_constant = inverse3_pre(0);
inline constexpr std::uint64_t rotl1_matrix = matrix(rotl1_map);

}  // namespace jami_detail::gf2
