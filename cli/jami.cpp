// jami: the envelope cipher's file container, hex transport and self-test on the command
// line. Exit status: 0 success, 1 failure, 2 usage.
#include "cipher/jami.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/message.h"
#include "platform.h"
#include "texts.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr char version[] = "jami " JAMI_VERSION;

// "-" stands for standard input or output.
jami::End end_of(const std::string& path) { return {path, path == "-"}; }
const jami::End standard_input{"-", true};

int status(bool ok) { return ok ? exit_ok : exit_failure; }

// Help and version go to standard output as every output of the program does: status 1, and
// one line on standard error, when they can't be written.
int print(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      lines += cli_platform::line_end;
    } else {
      lines += c;
    }
  }
  return status(jami::writeAll({"-", true}, lines));
}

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
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) return cli_text::value_count;
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&e) != nullptr)
    return cli_text::wrong_value;
  return cli_text::unreadable;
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

// A command: its name, its texts and its arguments.
struct Command {
  const char* name;
  const char* what;
  const char* statuses;
  std::vector<std::pair<const char*, const char*>> arguments;  // name, what
  CLI::App* app = nullptr;
  std::vector<std::string> values{};  // sized before the parser takes references to them
  std::vector<CLI::Option*> options{};
};

int run(int argc, char** argv) {
  CLI::App app(cli_text::description, "jami");
  app.allow_windows_style_options(false);  // "/path" is a path, never an option
  auto formatter = app.get_formatter();
  formatter->label("Usage", cli_text::usage);
  formatter->label("OPTIONS", cli_text::options);
  formatter->label("SUBCOMMAND", cli_text::subcommand);
  formatter->label("Positionals", cli_text::positionals);
  formatter->label("REQUIRED", "");  // the usage line shows what is required
  app.option_defaults()->group(cli_text::options);
  app.set_help_flag("-h,--help", cli_text::help);
  app.set_version_flag("--version", version, cli_text::version);
  app.footer(cli_text::statuses);

  enum { encrypt, decrypt, check, encrypt_hex, decrypt_hex, selftest };
  const std::pair<const char*, const char*> in{"IN", cli_text::input}, out{"OUT", cli_text::output};
  Command commands[] = {
      {"encrypt", cli_text::encrypt, cli_text::statuses_files, {in, out}},
      {"decrypt", cli_text::decrypt, cli_text::statuses_files, {in, out}},
      {"check", cli_text::check, cli_text::statuses_check, {{"FILE", cli_text::file}}},
      {"encrypt-hex", cli_text::encrypt_hex, cli_text::statuses_encrypt_hex, {}},
      {"decrypt-hex", cli_text::decrypt_hex, cli_text::statuses_decrypt_hex, {}},
      {"selftest", cli_text::selftest, cli_text::statuses_selftest, {}},
  };
  // The parser reads the arguments; what is missing or too many is named below, in the
  // command's own words.
  for (Command& c : commands) {
    c.app = app.add_subcommand(c.name, c.what);
    c.app->group(cli_text::subcommands);
    c.app->get_help_ptr()->group(cli_text::options);
    c.app->footer(c.statuses);
    c.app->allow_extras();
    c.values.resize(c.arguments.size());
    for (std::size_t i = 0; i < c.arguments.size(); ++i)
      c.options.push_back(
          c.app->add_option(c.arguments[i].first, c.values[i], c.arguments[i].second)
              ->type_name("")
              ->required());
  }

  // A switch given a value, or a first word that is no command, is named before the parser
  // looks.
  if (argc < 2) return usage_error(cli_text::missing_command, app);
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string name = switch_with_value(argv[i], i == 1);
    if (name.empty()) continue;
    const CLI::App* usage = &app;
    for (const Command& c : commands)
      if (i > 1 && c.name == std::string(argv[1])) usage = c.app;
    return usage_error(message(cli_text::switch_value, {name}), *usage);
  }
  {
    const std::string first = argv[1];
    if (first != "-h" && first != "--help" && first != "--version") {
      if (first.size() > 1 && first[0] == '-')
        return usage_error(message(cli_text::unknown_option, {first}), app);
      bool known = false;
      for (const Command& c : commands) known = known || first == c.name;
      if (!known) return usage_error(message(cli_text::unknown_command, {first}), app);
    }
  }
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // help or version
    std::ostringstream text;
    app.exit(e, text);
    return print(text.str());
  } catch (const CLI::RequiredError&) {
    // An argument is missing: named below.
  } catch (const CLI::ParseError& e) {
    return usage_error(parse_problem(e, app), app);
  }

  int which = 0;
  while (which < selftest && !*commands[which].app) ++which;
  const Command& c = commands[which];
  for (const auto& a : c.app->remaining())
    return usage_error(message(a.size() > 1 && a[0] == '-' ? cli_text::unknown_option
                                                           : cli_text::unexpected_argument,
                               {a}),
                       *c.app);
  for (std::size_t i = 0; i < c.options.size(); ++i)
    if (c.options[i]->count() == 0)
      return usage_error(message(cli_text::missing_argument, {c.arguments[i].first}), *c.app);

  switch (which) {
    case encrypt:
      return status(jami::encryptFile(end_of(c.values[0]), end_of(c.values[1])));
    case decrypt:
      return status(jami::decryptFile(end_of(c.values[0]), end_of(c.values[1])));
    case check:
      return status(jami::isEncryptedFileValid(end_of(c.values[0])));
    case encrypt_hex:
      return status(jami::encryptToHexLine(standard_input, cli_text::stdin_empty));
    case decrypt_hex:
      return status(jami::decryptHexText(standard_input));
    default:
      return status(jami::test());
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli_platform::hold_standard_streams();
  // Running out of memory anywhere is a failure like any other, never an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << message(cli_text::failure, {e.what()}) << std::endl;
    return exit_failure;
  }
}
