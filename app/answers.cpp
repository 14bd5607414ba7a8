/*
 * Turns the raw words and lines of an answer into checked values, and refused ones into a line of
 * text. parse_int does the strict number check and parse_count adds the rules for a count on top
 * of it. The two stream readers return nothing once input runs out, which callers keep apart from
 * an empty answer. A number carries its fault in IntAnswer::error, and answer_error_text puts that
 * into words.
 */
#include "answers.h"

#include <charconv>
#include <limits>

#include "base/message.h"
#include "shown.h"
#include "wtree_texts.h"

IntAnswer parse_int(std::string_view word) {
  if (word.empty()) return {0, AnswerError::missing};
  const bool negative = word.front() == '-';
  std::string_view digits = word;
  if (word.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty()) return {0, AnswerError::not_integer};
  // Only one sign has been removed, so "+-5" is refused here: its remaining "-5" still holds a
  // sign.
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

IntAnswer parse_count(std::string_view word, bool allow_negative) {
  IntAnswer a = parse_int(word);
  if (a.error == AnswerError::missing) a.error = AnswerError::not_integer;
  if (a.error == AnswerError::none && !allow_negative && a.value < 0)
    a.error = AnswerError::negative;
  return a;
}

std::optional<std::string> read_word(std::istream& in) {
  std::string word;
  if (in >> word) return word;
  return std::nullopt;
}

std::string_view without_blanks(std::string_view s) {
  static constexpr char blanks[] = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // A non-blank exists here, so the last search cannot fail; the result still points into the
  // storage of `s`.
  return s.substr(first, s.find_last_not_of(blanks) + 1 - first);
}

std::optional<std::string> read_line(std::istream& in) {
  // Reading a word leaves the end of its line behind, so the first getline may give an empty
  // remainder, which is skipped.
  for (std::string line; std::getline(in, line);)
    if (const std::string_view kept = without_blanks(line); !kept.empty()) return std::string(kept);
  return std::nullopt;
}

std::string answer_error_text(std::string_view name, AnswerError error, std::string_view word) {
  const std::string shown = shown_start(word, fsys::text_encoding());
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
