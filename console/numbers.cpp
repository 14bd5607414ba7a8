#include "console/console.h"

std::string in_str(std::int64_t number) {
  static constexpr const char* digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  if (number == 0) return "0";
  // Work on the magnitude in unsigned arithmetic so that INT64_MIN has one too.
  const auto magnitude = static_cast<std::uint64_t>(number);
  std::uint64_t rest = number < 0 ? 0 - magnitude : magnitude;
  std::string text;
  while (rest != 0) {
    text += digits[rest % 10];
    rest /= 10;
  }
  if (number < 0) text += '-';
  return {text.rbegin(), text.rend()};
}
