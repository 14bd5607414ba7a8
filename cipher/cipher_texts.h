// Every text the cipher itself shows (the text object's refusal and the self-test; the
// file container's failures are worded by its callers), defined in cipher_texts.cpp: UTF-8 in the
// source, GBK bytes in the Windows build (cipher_texts.cpp alone is compiled with
// -fexec-charset=GBK). Values go where %1, %2 stand (base/message.h).
#pragma once

#include "base/internal/text.h"

namespace jami_text {

// Text object.
extern const Text not_a_cipher_text;

// Self-test: the header, then one line per case with its result (%1), passed or failed.
extern const Text test_header;
extern const Text test_lines[6];
extern const Text passed;
extern const Text failed;

}  // namespace jami_text
