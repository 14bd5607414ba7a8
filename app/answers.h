// Reading and checking the three answers of the dialogue.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

enum class AnswerError { none, missing, not_integer, out_of_range, negative };

struct IntAnswer {
  std::int32_t value = 0;
  AnswerError error = AnswerError::none;
};

// A whole, optionally signed decimal integer within the signed 32-bit range.
IntAnswer parse_int(std::string_view word);

// A count given as a command-line value: as parse_int, an empty one no integer, and a negative
// one refused unless `allow_negative`.
IntAnswer parse_count(std::string_view word, bool allow_negative);

// `s` without the white space around it (empty when it is all white space).
std::string_view without_blanks(std::string_view s);

// The next whitespace-delimited word, or nothing at the end of input.
std::optional<std::string> read_word(std::istream& in);

// The rest of the current line without the white space around it, or, when that is blank, the
// next line that is not; nothing at the end of input. A root may hold blanks this way.
std::optional<std::string> read_line(std::istream& in);

// One line (without its end) saying what is wrong with the answer called `name`; the answer is
// shown cut to a readable length.
std::string answer_error_text(std::string_view name, AnswerError error, std::string_view word);
