/*
 * Turns three words, typed or given as values, into a Plan, stopping at the first bad one with a
 * line on io.err. Both ways check the two numbers through count() and leave the width in n1, which
 * dfs() reads, so one of them has to succeed before dfs() runs.
 */
#include "dialogue.h"

#include <istream>
#include <ostream>

#include "answers.h"
#include "base/message.h"
#include "console/console.h"
#include "dfs.h"
#include "exit_status.h"
#include "wtree_texts.h"

void Streams::check_output() {
  if (!out && !out_error) out_error = SystemError::last();
}

int Streams::refuse(const std::string& line) {
  err << line << std::endl;
  return exit_usage;
}

namespace {

// Flushing shows the prompt before the read waits, and brings a failed write out while its system
// error is still the last one.
void ask(Streams& io, const char* question) {
  io.out << question << '\n' << text::prompt << std::flush;
  io.check_output();
}

// The count in `word` (nothing: none was given), or nothing after saying on `err` what is
// wrong with it. `allow_negative` is false for the level count.
std::optional<std::int32_t> count(Streams& io, const char* name,
                                  const std::optional<std::string>& word, bool allow_negative) {
  const IntAnswer a =
      word ? parse_count(*word, allow_negative) : IntAnswer{0, AnswerError::missing};
  if (a.error != AnswerError::none) {
    io.refuse(answer_error_text(name, a.error, word.value_or("")));
    return std::nullopt;
  }
  return a.value;
}

}  // namespace

std::optional<Plan> ask_plan(Streams& io, bool console_effects) {
  if (console_effects) {
    biaoti(50, 25, std::string(text::title));
    de(15);
  }
  ask(io, text::ask_levels);
  const auto levels = count(io, text::levels_name, read_word(io.in), false);
  if (!levels) return std::nullopt;

  ask(io, text::ask_children);
  const auto children = count(io, text::children_name, read_word(io.in), true);
  if (!children) return std::nullopt;
  // Set before the root is read, so a missing root returns nothing with n1 already changed.
  n1 = *children;

  ask(io, text::ask_root);
  auto root = read_line(io.in);
  if (!root) {
    io.refuse(answer_error_text(text::root_name, AnswerError::missing, ""));
    return std::nullopt;
  }
  return Plan{*levels, *children, std::move(*root)};
}

// Needs all three values, since the indexes are unchecked; an empty list must not come here.
std::optional<Plan> plan_from_values(Streams& io, const std::vector<std::string>& values) {
  const auto levels = count(io, text::levels_name, values[0], false);
  if (!levels) return std::nullopt;
  // A negative is accepted here but not for levels: "3 -2 /tmp" passes, "-2 3 /tmp" is refused.
  const auto children = count(io, text::children_name, values[1], true);
  if (!children) return std::nullopt;
  const std::string_view root = without_blanks(values[2]);
  if (root.empty()) {
    io.refuse(text::root_empty.get() + message(text::see_help, {"wtree"}));
    return std::nullopt;
  }
  n1 = *children;
  return Plan{*levels, *children, std::string(root)};
}
