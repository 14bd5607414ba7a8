#include "app/dialogue.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "app/answers.h"
#include "app/fit.h"
#include "app/progress.h"
#include "app/shown.h"
#include "app/texts.h"
#include "app/tree.h"
#include "base/message.h"
#include "console/console.h"

namespace {

class Dialogue {
 public:
  Dialogue(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in), out_(out), err_(err) {}

  int run() {
    const int status = converse();
    // Lost output is a failure of the work: the user did not get what the program said.
    if (!out_error_) return status;
    err_ << message(text::cannot_write_output, {describe(*out_error_)}) << std::endl;
    return status == exit_success ? exit_failure : status;
  }

 private:
  int converse() {
    biaoti(50, 25, text::title);
    de(15);

    ask(text::ask_levels);
    const auto levels = read_count(text::levels_name, false);
    if (!levels) return exit_usage;

    ask(text::ask_children);
    const auto children = read_count(text::children_name, true);
    if (!children) return exit_usage;
    n1 = *children;

    ask(text::ask_root);
    auto root = read_line(in_);
    if (!root) return refuse(answer_error_text(text::root_name, AnswerError::missing, ""));

    const Plan plan{*levels, *children, std::move(*root)};
    const TreeSize size = measure(plan);
    if (const auto why = refusal(plan, size)) return refuse(*why);

    out_ << text::generating << std::endl;
    check_output();
    return generate(plan, size);
  }

  void ask(const char* question) {
    out_ << question << '\n' << text::prompt << std::flush;
    check_output();
  }

  // Keeps the system's reason for the first write to standard output that failed; the stream
  // fails from then on, so this is the only moment to take it.
  void check_output() {
    if (!out_ && !out_error_) out_error_ = SystemError::last();
  }

  int refuse(const std::string& line) {
    err_ << line << std::endl;
    return exit_usage;
  }

  // A count, or nothing after saying on `err` what is wrong with it. `allow_negative` is
  // false for the level count.
  std::optional<std::int32_t> read_count(const char* name, bool allow_negative) {
    const auto word = read_word(in_);
    IntAnswer a = word ? parse_int(*word) : IntAnswer{0, AnswerError::missing};
    if (a.error == AnswerError::none && !allow_negative && a.value < 0)
      a.error = AnswerError::negative;
    if (a.error != AnswerError::none) {
      refuse(answer_error_text(name, a.error, word.value_or("")));
      return std::nullopt;
    }
    return a.value;
  }

  static std::string count_text(const TreeSize& size) {
    const std::string digits = std::to_string(size.directories);
    return size.saturated ? message(text::at_least, {digits}) : digits;
  }

  int generate(const Plan& plan, const TreeSize& size) {
    catch_interrupts();
    Progress progress(size.directories,
                      size.directories > Progress::worth_showing && err_is_terminal(), err_);
    TreeSink sink(&progress);
    make_tree(plan, sink);
    progress.clear();
    const Failures& failures = sink.failures();
    if (progress.stopped()) {
      const std::uint64_t made = progress.done() - std::min(progress.done(), failures.count);
      err_ << message(text::interrupted, {std::to_string(made), count_text(size)}) << std::endl;
      end_interrupted();
    }
    if (failures.count != 0) {
      err_ << message(text::not_made, {std::to_string(failures.count),
                                       shown_path(failures.first_path, tree_fs::text_encoding()),
                                       describe(failures.first_error)})
           << std::endl;
      return exit_failure;
    }
    out_ << text::generated << std::flush;
    check_output();
    return exit_success;
  }

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<SystemError> out_error_;
};

}  // namespace

int dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  return Dialogue(in, out, err).run();
}
