// jami: the envelope cipher's file container, hex transport and self-test on the command
// line. Exit status: 0 success, 1 failure, 2 usage.
#include "cipher/jami.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/message.h"
#include "cipher/command.h"
#include "cli_platform.h"
#include "jami_parser.h"
#include "jami_texts.h"
#include "progress_line.h"
#include "wording.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

using cli::Job;
using jami_command::End;
using jami_command::Failure;
using jami_parser::Command;
using jami_parser::commands;
using jami_parser::Parser;
using jami_parser::Registered;
using jami_parser::Values;

// "-" stands for standard input or output.
End end_of(const std::string& path) { return {path, path == "-"}; }
const End standard_input{"-", true}, standard_output{"-", true};

int status(bool ok) { return ok ? exit_ok : exit_failure; }

// The status of a job: a failure is one line on standard error in the program's words.
int status(const Failure& failure, Job job) {
  if (!failure) return exit_ok;
  std::cerr << cli::words(failure, job) << '\n' << std::flush;
  return exit_failure;
}

// Help and version go straight to standard output: status 1, and one line on standard error,
// when it can't be written.
int print(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      lines += cli_platform::line_end;
    } else {
      lines += c;
    }
  }
  std::cout.flush();
  return status(jami_command::write_standard_output(lines), Job::write);
}

// The progress line of a file conversion, once the file proves large and standard error is a
// terminal; the line is ended if a signal stops the program meanwhile.
class Progress {
 public:
  Progress() : line_(std::cerr) {}
  ~Progress() {
    line_.clear();
    if (line_.shown()) cli_platform::end_line_when_stopped(false);
  }
  jami_command::Observer observer() { return {seen, this}; }

 private:
  static void seen(void* self, jami_command::Step step, int pass, std::uint64_t done,
                   std::uint64_t total) {
    static_cast<Progress*>(self)->seen(step, pass, done, total);
  }
  void seen(jami_command::Step step, int pass, std::uint64_t done, std::uint64_t total) {
    if (!line_.shown() && step == jami_command::Step::reading &&
        (total >= cli::ProgressLine::worth_showing || done >= cli::ProgressLine::worth_showing) &&
        cli_platform::standard_error_is_terminal()) {
      cli_platform::end_line_when_stopped(true);
      line_.show();
      step_ = -1;  // drawn anew
    }
    const int now = step == jami_command::Step::pass ? 10 + pass : static_cast<int>(step);
    if (now != step_) {
      const bool same_count = step == jami_command::Step::pass && step_ > 10;
      std::string name =
          step == jami_command::Step::reading ? std::string(cli_text::phase_reading)
          : step == jami_command::Step::writing
              ? std::string(cli_text::phase_writing)
              : message(cli_text::phase_pass,
                        {std::to_string(pass), std::to_string(jami_command::passes)});
      if (same_count) {
        line_.rename(std::move(name));
      } else {
        line_.phase(std::move(name), total);
      }
      step_ = now;
    }
    line_.at(done);
  }

  cli::ProgressLine line_;
  int step_ = -1;
};

// A usage error: what is wrong, then the usage of the command it concerns.
int usage_error(const std::string& what, const CLI::App& usage) {
  // A command's usage is named after the program as well: "jami encrypt".
  const std::string help = usage.get_parent() != nullptr ? usage.help("jami") : usage.help();
  std::cerr << message(cli_text::usage_error, {what}) << '\n' << help << std::flush;
  return exit_usage;
}

// What the parser found wrong, in the program's own words (the parser's are English): the
// kind of error, and what it concerns where the parser leaves that to be found.
std::string parse_problem(const CLI::ParseError& e, const CLI::App& app) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    for (const auto& a : app.remaining())
      return message(
          a.size() > 1 && a[0] == '-' ? cli_text::unknown_option : cli_text::unexpected_argument,
          {a});
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr)
    return std::string(cli_text::value_count);
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&e) != nullptr)
    return std::string(cli_text::wrong_value);
  return std::string(cli_text::unreadable);
}

// The switch that `arg` gives a value ("--help=0", "-h1"), or nothing; --version is the
// program's alone, not a command's. The parser would read a switch's value as on or off; a
// switch takes none.
std::string switch_with_value(const std::string& arg, bool program) {
  if (arg.rfind("--", 0) == 0) {
    const std::string name = arg.substr(0, arg.find('='));
    if (name.size() < arg.size() && (name == "--help" || (program && name == "--version")))
      return name;
  } else if (arg.size() > 2 && arg.rfind("-h", 0) == 0) {
    return "-h";
  }
  return {};
}

// What each command does with its values; the statuses are the program's.
int encrypt_files(const Values& v) {
  Progress progress;
  return status(jami_command::encrypt_file(end_of(v[0]), end_of(v[1]), progress.observer()),
                Job::encrypt_file);
}
int decrypt_files(const Values& v) {
  Progress progress;
  return status(jami_command::decrypt_file(end_of(v[0]), end_of(v[1]), progress.observer()),
                Job::decrypt_file);
}
int check_file(const Values& v) {
  return status(jami_command::is_encrypted_file_valid(end_of(v[0])));
}
int encrypt_hex_line(const Values&) {
  return status(jami_command::encrypt_to_hex_line(standard_input), Job::encrypt_hex);
}
int decrypt_hex_text(const Values&) {
  return status(jami_command::decrypt_hex_text(standard_input), Job::decrypt_hex);
}
int self_test(const Values&) {
  bool passed = false;
  if (const int s = status(jami_command::self_test(passed), Job::write); s != exit_ok) return s;
  return status(passed);
}

// What runs each command, in the order of the commands.
constexpr int (*runs[])(const Values& values) = {encrypt_files,    decrypt_files,    check_file,
                                                 encrypt_hex_line, decrypt_hex_text, self_test};
static_assert(std::size(runs) == std::size(commands));

// The words of the command line: those the parser reads, and those after "--", which are the
// command's arguments whatever they look like (a name that starts with '-'). A "--" before the
// command leaves the command the first word after it.
struct Words {
  std::vector<std::string> options, arguments;
};
Words split_words(int argc, char** argv) {
  Words w;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) w.options.emplace_back(argv[i]);
  if (i < argc) {
    for (++i; i < argc; ++i) w.arguments.emplace_back(argv[i]);
    if (w.options.empty() && !w.arguments.empty()) {
      w.options.push_back(w.arguments.front());
      w.arguments.erase(w.arguments.begin());
    }
  }
  return w;
}

// A missing command, a switch given a value, a first word that is no command, or a word after
// help or version, named before the parser looks: the usage error's status, or nothing when
// all is well.
std::optional<int> check_words(const Words& w, const CLI::App& app, const Parser& parser) {
  const auto& words = w.options;
  if (words.empty()) return usage_error(std::string(cli_text::missing_command), app);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string name = switch_with_value(words[i], i == 0);
    if (name.empty()) continue;
    const CLI::App* usage = &app;
    for (std::size_t n = 0; n < std::size(commands); ++n)
      if (i > 0 && commands[n].name == words[0]) usage = parser[n].app;
    return usage_error(message(cli_text::switch_value, {name}), *usage);
  }
  const std::string& first = words[0];
  if (first == "-h" || first == "--help" || first == "--version") {
    if (words.size() > 1 || !w.arguments.empty()) {
      const std::string& extra = words.size() > 1 ? words[1] : w.arguments[0];
      return usage_error(message(extra.size() > 1 && extra[0] == '-' && words.size() > 1
                                     ? cli_text::unknown_option
                                     : cli_text::unexpected_argument,
                                 {extra}),
                         app);
    }
    return std::nullopt;
  }
  if (first.size() > 1 && first[0] == '-')
    return usage_error(message(cli_text::unknown_option, {first}), app);
  for (const Command& c : commands)
    if (first == c.name) return std::nullopt;
  return usage_error(message(cli_text::unknown_command, {first}), app);
}

// Lets the parser read the command line: the status when that ends the program (help,
// version, a usage error), or nothing.
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& words) {
  app.require_subcommand(1);
  try {
    app.parse(std::vector<std::string>(words.rbegin(), words.rend()));  // it takes them reversed
  } catch (const CLI::Success& e) {                                     // help or version
    std::ostringstream text;
    app.exit(e, text);
    return print(text.str());
  } catch (const CLI::RequiredError&) {
    // An argument is missing: named by check_arguments.
  } catch (const CLI::ParseError& e) {
    return usage_error(parse_problem(e, app), app);
  }
  return std::nullopt;
}

// The command the parser chose: check_words has seen that the first word names one (help and
// version end in parse); were there none, the last would stand in.
std::size_t chosen(const Parser& parser) {
  std::size_t n = 0;
  while (n + 1 < std::size(commands) && !*parser[n].app) ++n;
  return n;
}

// The words after "--" fill the arguments the parser left empty, in order. Then the first
// argument too many, or the first one missing, as a usage error of the command; nothing when
// its arguments are all there.
std::optional<int> check_arguments(const Command& c, Registered& r,
                                   const std::vector<std::string>& after) {
  for (const auto& a : r.app->remaining())
    return usage_error(message(a.size() > 1 && a[0] == '-' ? cli_text::unknown_option
                                                           : cli_text::unexpected_argument,
                               {a}),
                       *r.app);
  std::size_t next = 0;
  for (std::size_t i = 0; i < r.options.size(); ++i) {
    if (r.options[i]->count() != 0) continue;
    if (next == after.size())
      return usage_error(message(cli_text::missing_argument, {c.arguments[i].name}), *r.app);
    r.values[i] = after[next++];
  }
  if (next < after.size())
    return usage_error(message(cli_text::unexpected_argument, {after[next]}), *r.app);
  return std::nullopt;
}

int run(int argc, char** argv) {
  CLI::App app(std::string(cli_text::description), "jami");
  jami_parser::describe_program(app);
  Parser parser;
  jami_parser::add_commands(app, parser);
  const Words words = split_words(argc, argv);
  if (const auto done = check_words(words, app, parser)) return *done;
  if (const auto done = parse(app, words.options)) return *done;
  const std::size_t n = chosen(parser);
  if (const auto done = check_arguments(commands[n], parser[n], words.arguments)) return *done;
  return runs[n](parser[n].values);
}

}  // namespace

int main(int argc, char** argv) {
  cli_platform::hold_standard_streams();
  cli_platform::take_user_locale();
  // Running out of memory anywhere is a failure like any other, never an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << message(cli_text::failure, {e.what()}) << std::endl;
    return exit_failure;
  }
}
