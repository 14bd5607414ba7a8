// Every text of the jami command, defined in jami_texts.cpp: UTF-8 in the source, GBK bytes in
// the Windows build (jami_texts.cpp alone is compiled with -fexec-charset=GBK).
#pragma once

#include "base/internal/text.h"

namespace cli_text {

extern const Text description;
extern const Text encrypt;
extern const Text decrypt;
extern const Text check;
extern const Text encrypt_hex;
extern const Text decrypt_hex;
extern const Text selftest;
extern const Text input;
extern const Text output;
extern const Text file;
extern const Text help;
extern const Text version;
extern const Text usage;
extern const Text options;
extern const Text positionals;
extern const Text subcommand;
extern const Text subcommands;
extern const Text usage_error;  // %1 what is wrong: one of those below
extern const Text missing_command;
extern const Text unknown_command;      // %1 the word
extern const Text unknown_option;       // %1 the option
extern const Text missing_argument;     // %1 the argument's name (IN, OUT, FILE)
extern const Text unexpected_argument;  // %1 the first one too many
extern const Text switch_value;         // %1 the switch given a value
// What else the parser can find wrong: a value missing or too many (an option given twice),
// a value of the wrong kind, anything else.
extern const Text value_count;
extern const Text wrong_value;
extern const Text unreadable;
extern const Text failure;  // %1 the reason (running out of memory)
// The exit statuses: all commands' (the main help: a heading, then a line for each, as
// "  check   0 ..."), then each command's.
extern const Text help_statuses;
// How the texts' language is chosen (the help and the manual page).
extern const Text language_note;
extern const Text statuses;
extern const Text statuses_files;
extern const Text statuses_check;
extern const Text statuses_encrypt_hex;
extern const Text statuses_decrypt_hex;
extern const Text statuses_selftest;
extern const Text stdin_empty;

// The file container's failures: %1 the path as given ("-": a standard stream); %2 the
// system's words. The two errors take the system's (or the exception's) words as %1.
extern const Text cannot_open_input;
extern const Text cannot_read_input;
extern const Text input_empty;
extern const Text tampered;
extern const Text not_a_cipher_text;  // decrypt-hex: the text does not open
extern const Text cannot_open_output;
extern const Text cannot_write_output;
extern const Text cannot_make_scratch;  // %1 the directory tried
extern const Text encrypt_error;
extern const Text decrypt_error;

// The progress line of a large file: %1 the phase; %2 MiB done; then %3 MiB in all, or MiB a
// second; then MiB a second and %5 seconds left.
extern const Text progress_bytes;
extern const Text progress_rate;
extern const Text progress_of;
extern const Text progress_of_rate;
// The phases: reading the input, pass %1 of %2, writing the output (to disk).
extern const Text phase_reading;
extern const Text phase_pass;
extern const Text phase_writing;

// The manual page (jami.1): the manual's name, the sections'
// titles, and what the name line says of jami.
extern const Text man_manual;
extern const Text man_name;
extern const Text man_synopsis;
extern const Text man_description;
extern const Text man_options;
extern const Text man_commands;
extern const Text man_exit_status;
extern const Text man_environment;
extern const Text man_see_also;
extern const Text man_summary;

}  // namespace cli_text
