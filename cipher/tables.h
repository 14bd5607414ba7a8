// The AES S-box and its inverse (FIPS-197), shared by the layers and the fast rounds.
#pragma once

#include <cstdint>

namespace jami_detail {

extern const std::uint8_t sbox[256];
extern const std::uint8_t inverse_sbox[256];

constexpr std::uint8_t rotr(std::uint8_t v, int k) {
  return static_cast<std::uint8_t>((v >> k) | (v << (8 - k)));
}
constexpr std::uint8_t rotl(std::uint8_t v, int k) {
  return static_cast<std::uint8_t>((v << k) | (v >> (8 - k)));
}

}  // namespace jami_detail
