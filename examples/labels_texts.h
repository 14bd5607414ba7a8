// Every text the labels example shows, defined in labels_texts.cpp. The source is UTF-8; the Windows
// build compiles labels_texts.cpp alone with -fexec-charset=GBK.
#pragma once

namespace text {

extern const char title[];
// The labels; a clicked one is printed as it is shown.
extern const char plain[];
extern const char centred[];
extern const char bracketed[];
extern const char bracketed_prefix[];
extern const char bracketed_suffix[];
extern const char framed[];
extern const char framed_prefix[];
extern const char framed_suffix[];

extern const char not_a_terminal[];

}  // namespace text
