#include "app/dialogue.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "app/answers.h"
#include "base/message.h"
#include "app/progress.h"
#include "app/texts.h"
#include "app/tree.h"
#include "console/console.h"

namespace {

class Dialogue {
 public:
  Dialogue(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in), out_(out), err_(err) {}

  int run() {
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
    const auto root = read_word(in_);
    if (!root) return refuse(answer_error_text(text::root_name, AnswerError::missing, ""));

    const TreePlan plan = plan_tree(*levels, n1, root->size());
    if (const auto why = cannot_fit(plan, *root)) return refuse(*why);

    out_ << text::generating << std::endl;
    return generate(*levels, *root, plan);
  }

 private:
  void ask(const char* question) { out_ << question << '\n' << text::prompt << std::flush; }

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

  static std::string count_text(std::uint64_t n, bool saturated) {
    const std::string digits = std::to_string(n);
    return saturated ? message(text::at_least, {digits}) : digits;
  }

  // Why a tree whose paths or directory count can't fit is refused before anything is made.
  static std::optional<std::string> cannot_fit(const TreePlan& plan, const std::string& root) {
    if (plan.directories == 0) return std::nullopt;
    if (plan.deepest_path > path_limit())
      return message(text::path_too_long,
                     {std::to_string(plan.deepest_path), std::to_string(path_limit())});
    if (const auto free = free_inodes_for(root); free && plan.directories > *free)
      return message(text::too_many_directories,
                     {count_text(plan.directories, plan.saturated), std::to_string(*free)});
    return std::nullopt;
  }

  int generate(std::int32_t levels, const std::string& root, const TreePlan& plan) {
    catch_interrupts();
    Progress progress(plan.directories,
                      plan.directories > Progress::worth_showing && err_is_terminal(), err_);
    const TreeReport report = dfs(levels, root, &progress);
    progress.clear();
    if (progress.stopped()) {
      const std::uint64_t made = progress.done() - std::min(progress.done(), report.failed);
      err_ << message(text::interrupted,
                      {std::to_string(made), count_text(plan.directories, plan.saturated)})
           << std::endl;
      end_interrupted();
    }
    if (report.failed != 0) {
      err_ << message(text::not_made, {std::to_string(report.failed), printable(report.first_path),
                                       describe(report.first_error)})
           << std::endl;
      return exit_failure;
    }
    out_ << text::generated << std::flush;
    return exit_success;
  }

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace

int dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  return Dialogue(in, out, err).run();
}
