// jami's command line as the parser knows it: the program's switches, its commands and their
// arguments, with the program's texts. The program reads its command line with it, and its
// manual page is written from it.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "jami_texts.h"

namespace jami_parser {

// The texts are the catalogue's own, read in the language of the moment they are shown.
struct Argument {
  const char* name;
  const Text& what;
};

// A command: its name, its texts and its arguments.
struct Command {
  const char* name;
  const Text& what;
  const Text& statuses;
  std::span<const Argument> arguments;
};

inline const Argument in_out[] = {{"IN", cli_text::input}, {"OUT", cli_text::output}};
inline const Argument one_file[] = {{"FILE", cli_text::file}};

// In the order of the help.
inline const Command commands[] = {
    {"encrypt", cli_text::encrypt, cli_text::statuses_files, in_out},
    {"decrypt", cli_text::decrypt, cli_text::statuses_files, in_out},
    {"check", cli_text::check, cli_text::statuses_check, one_file},
    {"encrypt-hex", cli_text::encrypt_hex, cli_text::statuses_encrypt_hex, {}},
    {"decrypt-hex", cli_text::decrypt_hex, cli_text::statuses_decrypt_hex, {}},
    {"selftest", cli_text::selftest, cli_text::statuses_selftest, {}},
};

// The values of a command's arguments, in the order it names them.
using Values = std::vector<std::string>;

// A command as the parser knows it: its subcommand, where the parser puts the values of its
// arguments, and whether each was given.
struct Registered {
  CLI::App* app = nullptr;
  Values values;
  std::vector<CLI::Option*> options;
};
using Parser = std::array<Registered, std::size(commands)>;

// The program's texts and switches, in the program's words.
void describe_program(CLI::App& app);

// Every command, as a subcommand of `app`. The parser reads the arguments; what is missing or
// too many is for the program to name, in the command's own words.
void add_commands(CLI::App& app, Parser& parser);

}  // namespace jami_parser
