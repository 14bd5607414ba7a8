// jami: the envelope cipher's file container, hex transport and self-test on the command
// line. Exit status: 0 success, 1 failure, 2 usage.
#include "cipher/jami.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "cipher/file.h"
#include "cipher/platform.h"
#include "cipher/texts.h"
#include "cli/texts.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr char version[] = "jami " JAMI_VERSION;
const std::string standard = "-";

// Every byte of standard input, unchanged.
std::string read_standard_input() {
  jami_platform::binary_mode(stdin);
  std::string data;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) data.append(buffer, got);
  return data;
}

int fail(const std::string& line) {
  std::cerr << line << std::endl;
  return exit_failure;
}

// Standard output did not take the bytes (a full disk, a closed pipe).
int output_failed() {
  return fail(jami_text::cannot_write_output + standard + jami_text::reason_separator +
              jami_platform::error_text(errno));
}

int convert(bool encrypt, const std::string& in, const std::string& out) {
  return jami_detail::convert_file(encrypt, {in, in == standard}, {out, out == standard})
             ? exit_ok
             : exit_failure;
}

int encrypt_hex() {
  const std::string data = read_standard_input();
  if (data.empty()) return fail(cli_text::stdin_empty);
  errno = 0;
  std::cout << jami::encryptToHex(data) << '\n';
  std::cout.flush();
  return std::cout ? exit_ok : output_failed();
}

int decrypt_hex() {
  const std::string input = read_standard_input();
  const char* blank = " \t\r\n\v\f";
  const auto first = input.find_first_not_of(blank);
  const std::string hex = first == std::string::npos
                              ? std::string()
                              : input.substr(first, input.find_last_not_of(blank) - first + 1);
  const std::string plain = jami::decryptFromHex(hex);
  if (plain.empty()) return fail(jami_text::not_a_cipher_text);
  jami_platform::binary_mode(stdout);
  errno = 0;
  if (std::fwrite(plain.data(), 1, plain.size(), stdout) != plain.size() ||
      std::fflush(stdout) != 0)
    return output_failed();
  return exit_ok;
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
    std::cerr << cli_text::usage_error << e.what() << '\n' << app.help() << std::flush;
    return exit_usage;
  }

  if (*encrypt) return convert(true, in, out);
  if (*decrypt) return convert(false, in, out);
  if (*check) return jami::isEncryptedFileValid(file) ? exit_ok : exit_failure;
  if (*encrypt_hex_command) return encrypt_hex();
  if (*decrypt_hex_command) return decrypt_hex();
  if (*selftest) return jami::test() ? exit_ok : exit_failure;
  return exit_usage;
}
