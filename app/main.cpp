// wtree: asks for a level count, a child count and a root, then makes the directory tree.
#include <algorithm>
#include <iostream>
#include <string>

#include "app/answers.h"
#include "app/texts.h"
#include "app/tree.h"
#include "console/console.h"

namespace {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

void ask(const char* question) {
  std::cout << question << std::endl << text::prompt;
  std::cout.flush();
}

int refuse(const std::string& line) {
  std::cerr << line << std::endl;
  return exit_usage;
}

// Reads a count, or says on standard error what is wrong with it. `allow_negative` is false
// for the level count.
std::optional<std::int32_t> read_count(const char* name, bool allow_negative) {
  const auto word = read_word(std::cin);
  IntAnswer a = word ? parse_int(*word) : IntAnswer{0, AnswerError::missing};
  if (a.error == AnswerError::none && !allow_negative && a.value < 0)
    a.error = AnswerError::negative;
  if (a.error != AnswerError::none) {
    refuse(answer_error_text(name, a.error, word.value_or("")));
    return std::nullopt;
  }
  return a.value;
}

std::string count_text(std::uint64_t n, bool saturated) {
  return (saturated ? std::string(text::at_least) : std::string()) + std::to_string(n);
}

// Refuses, before anything is made, a tree whose paths or directory count can't fit.
std::optional<std::string> cannot_fit(const TreePlan& plan, const std::string& root) {
  if (plan.directories == 0) return std::nullopt;
  if (plan.deepest_path > path_limit())
    return std::string(text::error_prefix) + text::path_too_long +
           std::to_string(plan.deepest_path) + text::bytes_over_limit +
           std::to_string(path_limit()) + text::bytes;
  if (const auto free = free_inodes_for(root); free && plan.directories > *free)
    return std::string(text::error_prefix) + text::too_many +
           count_text(plan.directories, plan.saturated) + text::only_inodes_left +
           std::to_string(*free) + text::inodes;
  return std::nullopt;
}

}  // namespace

int main() {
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
  const auto root = read_word(std::cin);
  if (!root) return refuse(answer_error_text(text::root_name, AnswerError::missing, ""));

  const TreePlan plan = plan_tree(*levels, n1, root->size());
  if (const auto why = cannot_fit(plan, *root)) return refuse(*why);

  std::cout << text::generating << std::endl;
  catch_interrupts();
  Progress progress(plan.directories,
                    plan.directories > Progress::worth_showing && err_is_terminal());
  const TreeReport report = dfs(*levels, *root, &progress);
  progress.clear();
  if (progress.stopped()) {
    const std::uint64_t made = progress.done() - std::min(progress.done(), report.failed);
    std::cerr << text::error_prefix << text::interrupted_made << made << text::interrupted_of
              << count_text(plan.directories, plan.saturated) << text::interrupted_end << std::endl;
    end_interrupted();
  }
  if (report.failed != 0) {
    std::cerr << text::error_prefix << text::failed_count << count_text(report.failed, false)
              << text::failed_first << printable(report.first_path) << text::reason_sep
              << describe(report.first_error) << std::endl;
    return exit_failure;
  }
  std::cout << text::generated;
  return 0;
}
