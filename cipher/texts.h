// Every text the cipher's front ends show, defined in texts.cpp: UTF-8 in the source, GBK
// bytes in the Windows build (texts.cpp alone is compiled with -fexec-charset=GBK). A value
// goes where its name stands in braces (see fill.h).
#pragma once

namespace jami_text {

// File container: {path} as the caller gave it, {reason} the system's words, {error} the
// exception's.
extern const char cannot_open_input[];
extern const char cannot_read_input[];
extern const char input_empty[];
extern const char tampered[];
extern const char cannot_open_output[];
extern const char cannot_write_output[];
extern const char encrypt_error[];
extern const char decrypt_error[];

// Text object.
extern const char not_a_cipher_text[];

// Self-test: the header, then one line per case with its {result}, passed or failed.
extern const char test_header[];
extern const char test_lines[6][64];
extern const char passed[];
extern const char failed[];

}  // namespace jami_text
