#include "app/answers.h"

#include <charconv>
#include <limits>

#include "base/message.h"
#include "app/texts.h"

IntAnswer parse_int(std::string_view word) {
  if (word.empty()) return {0, AnswerError::missing};
  const bool negative = word.front() == '-';
  std::string_view digits = word;
  if (word.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty()) return {0, AnswerError::not_integer};
  for (const char c : digits)
    if (c < '0' || c > '9') return {0, AnswerError::not_integer};
  // from_chars takes '-' but not '+', and reports overflow rather than wrapping.
  const std::string_view signed_digits = negative ? word : digits;
  std::int32_t value = 0;
  const auto [end, ec] =
      std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
  if (ec == std::errc::result_out_of_range) return {0, AnswerError::out_of_range};
  if (ec != std::errc() || end != signed_digits.data() + signed_digits.size())
    return {0, AnswerError::not_integer};
  return {value, AnswerError::none};
}

std::optional<std::string> read_word(std::istream& in) {
  std::string word;
  if (in >> word) return word;
  return std::nullopt;
}

std::string printable(std::string_view word) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string s;
  for (const char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      s += "\\x";
      s += hex[u >> 4];
      s += hex[u & 15];
    } else {
      s += c;
    }
  }
  return s;
}

std::string answer_error_text(std::string_view name, AnswerError error, std::string_view word) {
  const std::string shown = printable(word);
  switch (error) {
    case AnswerError::missing:
      return message(text::answer_missing, {name});
    case AnswerError::out_of_range:
      return message(text::answer_out_of_range, {name, shown});
    case AnswerError::negative:
      return message(text::answer_negative, {name, shown});
    default:
      return message(text::answer_not_integer, {name, shown});
  }
}
