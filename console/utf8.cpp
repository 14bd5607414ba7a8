/*
 * Turns the bytes at one position into a code point: the lead byte picks the length, later bytes
 * add six bits apiece, and a range check comes last.
 */
#include "utf8.h"

namespace utf8 {

std::optional<Character> decode(std::string_view text, std::size_t at) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // The caller keeps `at` below text.size(), since this byte is read before the length check.
  const unsigned lead = b(at);
  if (lead < 0x80) return Character{lead, 1};
  std::size_t length;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((b(at + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b(at + k) & 0x3Fu);
  }
  // The bit patterns alone let these through: E0 80 80 would decode to 0 in three bytes, and ED A0
  // 80 to the surrogate D800.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  return Character{c, length};
}

}  // namespace utf8
