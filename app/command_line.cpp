#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "app/answers.h"
#include "app/dialogue.h"
#include "app/shown.h"
#include "app/texts.h"
#include "base/message.h"

std::optional<std::uint64_t> parse_size(std::string_view text, bool* out_of_range) {
  if (out_of_range != nullptr) *out_of_range = false;
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift != 0) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool too_big = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) too_big = true;
    value = value * 10 + digit;
  }
  if (!too_big && value > (max >> shift)) too_big = true;
  if (too_big) {
    if (out_of_range != nullptr) *out_of_range = true;
    return std::nullopt;
  }
  return value << shift;
}

std::optional<std::uint32_t> parse_jobs(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n < 1 || n > max_jobs) return std::nullopt;
  return n;
}

namespace {

CommandLine usage_error(std::ostream& err, const std::string& line) {
  err << line << std::endl;
  return {std::nullopt, exit_usage};
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err) {
  CLI::App app(text::description, "wtree");
  app.allow_windows_style_options(false);  // "/path" is a root, never an option
  app.allow_extras(true);                  // reported below, in the program's words
  auto formatter = app.get_formatter();
  formatter->label("Usage", text::usage);
  formatter->label("OPTIONS", text::options);
  formatter->label("Positionals", text::positionals);
  formatter->label("POSITIONALS", text::positionals);
  formatter->label("REQUIRED", "");
  app.option_defaults()->group(text::options);
  app.set_help_flag("-h,--help", text::help_help);
  app.set_version_flag("--version", "wtree " WTREE_VERSION, text::version_help);
  app.footer(text::help_footer);

  Options o;
  std::string levels, children, root, files, file_size, jobs;
  app.add_option("LEVELS", levels, text::levels_help)->type_name("")->group(text::positionals);
  app.add_option("CHILDREN", children, text::children_help)
      ->type_name("")
      ->group(text::positionals);
  app.add_option("ROOT", root, text::root_help)->type_name("")->group(text::positionals);
  app.add_option("--files", files, text::files_help)->type_name("N");
  app.add_option("--file-size", file_size, text::file_size_help)->type_name("SIZE");
  app.add_option("-j,--jobs", jobs, text::jobs_help)->type_name("N");
  app.add_flag("--sparse", o.sparse, text::sparse_help);
  app.add_flag("-n,--dry-run", o.dry_run, text::dry_run_help);
  app.add_flag("-v,--verbose", o.verbose, text::verbose_help);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    return usage_error(err, message(text::usage_error, {e.what()}));
  }
  const auto shown = [](std::string_view s) { return shown_start(s, tree_fs::text_encoding()); };
  for (const std::string& extra : app.remaining())
    if (extra != "--")  // the end of options, which CLI11 leaves among the extras
      return usage_error(err, message(text::unexpected_argument, {shown(extra)}));

  std::size_t given = 0;
  for (const auto* name : {"LEVELS", "CHILDREN", "ROOT"}) given += app.get_option(name)->count();
  if (given != 0 && given != 3)
    return usage_error(err, message(text::positionals_incomplete, {std::to_string(given)}));
  if (given == 3) o.values = {levels, children, root};

  if (app.get_option("--files")->count() != 0) {
    const IntAnswer a = parse_count(files, false);
    if (a.error != AnswerError::none)
      return usage_error(err, answer_error_text(text::files_name, a.error, files));
    o.files = a.value;
  }
  if (app.get_option("--file-size")->count() != 0) {
    bool too_big = false;
    const auto size = parse_size(file_size, &too_big);
    if (!size)
      return usage_error(err,
                         message(too_big ? text::file_size_out_of_range : text::file_size_invalid,
                                 {shown(file_size)}));
    o.file_size = *size;
  }
  if (app.get_option("--jobs")->count() != 0) {
    const auto n = parse_jobs(jobs);
    if (!n) return usage_error(err, message(text::jobs_invalid, {shown(jobs)}));
    o.jobs = *n;
  } else if (const char* env = std::getenv("WTREE_JOBS"); env != nullptr && *env != '\0') {
    // The dialogue has no question for it: a variable reaches it from a script or a shortcut.
    const auto n = parse_jobs(env);
    if (!n) return usage_error(err, message(text::jobs_env_invalid, {shown(env)}));
    o.jobs = *n;
  }
  return {o, exit_success};
}
