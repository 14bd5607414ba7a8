/*
 * Copies the text byte by byte, swapping in values at one-digit placeholders.
 */
#include "base/message.h"

#include <vector>

std::string message(std::string_view text, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> v(values);
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(text[i + 1] - '1');
      // A placeholder without a value vanishes; %10 reads as %1 followed by 0.
      if (n < v.size()) out += v[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
