// Every text of the jami command, defined in texts.cpp: UTF-8 in the source, GBK bytes in
// the Windows build (texts.cpp alone is compiled with -fexec-charset=GBK).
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
extern const char usage_error[];  // %1 the parser's message
extern const char stdin_empty[];

}  // namespace cli_text
