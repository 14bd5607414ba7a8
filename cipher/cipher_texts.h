// Every text the cipher's front ends show, defined in cipher_texts.cpp: UTF-8 in the source, GBK
// bytes in the Windows build (cipher_texts.cpp alone is compiled with -fexec-charset=GBK). Values
// go where %1, %2 stand (base/message.h).
#pragma once

namespace jami_text {

// File container: %1 the path as the caller gave it; %2 the system's words. The two errors
// take the exception's (or the system's) words as %1.
extern const char cannot_open_input[];
extern const char cannot_read_input[];
extern const char input_empty[];
extern const char tampered[];
extern const char cannot_open_output[];
extern const char cannot_write_output[];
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

// Text object.
extern const char not_a_cipher_text[];

// Self-test: the header, then one line per case with its result (%1), passed or failed.
extern const char test_header[];
extern const char test_lines[6][64];
extern const char passed[];
extern const char failed[];

}  // namespace jami_text
