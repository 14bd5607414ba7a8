// Decoding UTF-8, for the display width of text and for skipping text in terminal input.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace utf8 {

struct Character {
  char32_t code;
  std::size_t length;  // in bytes
};
// The character that starts at text[at], or nothing when the bytes there are malformed
// (overlong, a surrogate, past U+10FFFF, or cut short by the end of `text`).
std::optional<Character> decode(std::string_view text, std::size_t at);

}  // namespace utf8
