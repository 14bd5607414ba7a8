// Every text the cipher's front ends show, defined in texts.cpp: UTF-8 in the source, GBK
// bytes in the Windows build (texts.cpp alone is compiled with -fexec-charset=GBK).
#pragma once

namespace jami_text {

// File container.
extern const char cannot_open_input[];  // + path
extern const char input_empty[];
extern const char tampered[];
extern const char cannot_open_output[];   // + path
extern const char encrypt_error[];        // + what()
extern const char decrypt_error[];        // + what()
extern const char cannot_read_input[];    // + path + reason_separator + reason
extern const char cannot_write_output[];  // + path + reason_separator + reason
extern const char reason_separator[];

// Text object.
extern const char not_a_cipher_text[];

// Self-test.
extern const char test_header[];
extern const char test_labels[6][64];
extern const char passed[];
extern const char failed[];

}  // namespace jami_text
