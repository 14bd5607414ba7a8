// Every text the labels example shows, defined in labels_texts.cpp. The source is UTF-8; the
// Windows build compiles labels_texts.cpp alone with -fexec-charset=GBK.
#pragma once

#include "base/internal/text.h"

namespace text {

extern const Text title;
// The labels; a clicked one is printed as it is shown.
extern const Text plain;
extern const Text centred;
extern const Text bracketed;
extern const Text bracketed_prefix;
extern const Text bracketed_suffix;
extern const Text framed;
extern const Text framed_prefix;
extern const Text framed_suffix;

extern const Text not_a_terminal;

}  // namespace text
