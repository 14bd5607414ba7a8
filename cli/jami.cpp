// jami: the envelope cipher's file container, hex transport and self-test on the command
// line. Exit status: 0 success, 1 failure, 2 usage.
#include "cipher/jami.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>

#include "base/message.h"
#include "texts.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr char version[] = "jami " JAMI_VERSION;

// "-" stands for standard input or output.
jami::End end_of(const std::string& path) { return {path, path == "-"}; }
const jami::End standard_input{"-", true};
const jami::End standard_output{"-", true};

int status(bool ok) { return ok ? exit_ok : exit_failure; }

int encrypt_hex() {
  const std::optional<std::string> data = jami::readAll(standard_input);
  if (!data) return exit_failure;
  if (data->empty()) {
    std::cerr << cli_text::stdin_empty << std::endl;
    return exit_failure;
  }
  return status(jami::writeLine(standard_output, jami::encryptToHex(*data)));
}

// The hex text on standard input, white space around it ignored, back to its bytes. A text
// that does not open ends the process as the text object's decryption does.
int decrypt_hex() {
  const std::optional<std::string> input = jami::readAll(standard_input);
  if (!input) return exit_failure;
  const char* blank = " \t\r\n\v\f";
  const auto first = input->find_first_not_of(blank);
  const std::string hex = first == std::string::npos
                              ? std::string()
                              : input->substr(first, input->find_last_not_of(blank) - first + 1);
  return status(jami::writeAll(standard_output, jami().jiemi(hex)));
}

}  // namespace

int main(int argc, char** argv) {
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
  app.require_subcommand(1);

  std::string in, out, file;
  auto paths = [&](CLI::App* sub) {
    sub->add_option("IN", in, cli_text::input)->required()->type_name("");
    sub->add_option("OUT", out, cli_text::output)->required()->type_name("");
  };
  auto* encrypt = app.add_subcommand("encrypt", cli_text::encrypt);
  paths(encrypt);
  auto* decrypt = app.add_subcommand("decrypt", cli_text::decrypt);
  paths(decrypt);
  auto* check = app.add_subcommand("check", cli_text::check);
  check->add_option("FILE", file, cli_text::file)->required()->type_name("");
  auto* encrypt_hex_command = app.add_subcommand("encrypt-hex", cli_text::encrypt_hex);
  auto* decrypt_hex_command = app.add_subcommand("decrypt-hex", cli_text::decrypt_hex);
  auto* selftest = app.add_subcommand("selftest", cli_text::selftest);
  for (auto* sub : app.get_subcommands({})) {
    sub->group(cli_text::subcommands);
    sub->get_help_ptr()->group(cli_text::options);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << message(cli_text::usage_error, {e.what()}) << '\n' << app.help() << std::flush;
    return exit_usage;
  }

  if (*encrypt) return status(jami::encryptFile(end_of(in), end_of(out)));
  if (*decrypt) return status(jami::decryptFile(end_of(in), end_of(out)));
  if (*check) return status(jami::isEncryptedFileValid(file));
  if (*encrypt_hex_command) return encrypt_hex();
  if (*decrypt_hex_command) return decrypt_hex();
  if (*selftest) return status(jami::test());
  return exit_usage;
}
