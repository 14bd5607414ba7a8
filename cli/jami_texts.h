// Every text of the jami command, defined in jami_texts.cpp: UTF-8 in the source, GBK bytes in
// the Windows build (jami_texts.cpp alone is compiled with -fexec-charset=GBK).
#pragma once

namespace cli_text {

extern const char description[];
extern const char encrypt[];
extern const char decrypt[];
extern const char check[];
extern const char encrypt_hex[];
extern const char decrypt_hex[];
extern const char selftest[];
extern const char input[];
extern const char output[];
extern const char file[];
extern const char help[];
extern const char version[];
extern const char usage[];
extern const char options[];
extern const char positionals[];
extern const char subcommand[];
extern const char subcommands[];
extern const char usage_error[];  // %1 what is wrong: one of those below
extern const char missing_command[];
extern const char unknown_command[];      // %1 the word
extern const char unknown_option[];       // %1 the option
extern const char missing_argument[];     // %1 the argument's name (IN, OUT, FILE)
extern const char unexpected_argument[];  // %1 the first one too many
extern const char switch_value[];         // %1 the switch given a value
// What else the parser can find wrong: a value missing or too many (an option given twice),
// a value of the wrong kind, anything else.
extern const char value_count[];
extern const char wrong_value[];
extern const char unreadable[];
extern const char failure[];  // %1 the reason (running out of memory)
// The exit statuses: all commands' (the main help: a heading, then a line for each, as
// "  check   0 ..."), then each command's.
extern const char help_statuses[];
extern const char statuses[];
extern const char statuses_files[];
extern const char statuses_check[];
extern const char statuses_encrypt_hex[];
extern const char statuses_decrypt_hex[];
extern const char statuses_selftest[];
extern const char stdin_empty[];

// The file container's failures: %1 the path as given ("-": a standard stream); %2 the
// system's words. The two errors take the system's (or the exception's) words as %1.
extern const char cannot_open_input[];
extern const char cannot_read_input[];
extern const char input_empty[];
extern const char tampered[];
extern const char not_a_cipher_text[];  // decrypt-hex: the text does not open
extern const char cannot_open_output[];
extern const char cannot_write_output[];
extern const char cannot_make_scratch[];  // %1 the directory tried
extern const char encrypt_error[];
extern const char decrypt_error[];

// The progress line of a large file: %1 the phase; %2 MiB done; then %3 MiB in all, or MiB a
// second; then MiB a second and %5 seconds left.
extern const char progress_bytes[];
extern const char progress_rate[];
extern const char progress_of[];
extern const char progress_of_rate[];
// The phases: reading the input, pass %1 of %2, writing the output (to disk).
extern const char phase_reading[];
extern const char phase_pass[];
extern const char phase_writing[];

// The manual page (jami.1): the manual's name, groff's macros for its language, the sections'
// titles, and what the name line says of jami.
extern const char man_manual[];
extern const char man_language[];
extern const char man_name[];
extern const char man_synopsis[];
extern const char man_description[];
extern const char man_options[];
extern const char man_commands[];
extern const char man_exit_status[];
extern const char man_see_also[];
extern const char man_summary[];

}  // namespace cli_text
