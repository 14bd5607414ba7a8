/*
 * Builds the byte strings the cipher's tests feed in, and describes mismatches briefly.
 */
#include "tests/cipher/helpers.h"

#include <cctype>

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (const int b : list) s.push_back(static_cast<char>(b));
  return s;
}

std::string all_byte_values() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

std::string random_text(std::size_t n, std::mt19937& rng) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string first_difference(const std::string& got, const std::string& want) {
  if (got == want) return {};
  // When one string is a prefix of the other, this ends at the shorter length: "ab" against "abc"
  // reports byte 2.
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "length " + std::to_string(got.size()) + " (want " + std::to_string(want.size()) +
         "), first difference at byte " + std::to_string(i);
}
