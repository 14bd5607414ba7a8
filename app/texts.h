// Every text the program shows, defined in texts.cpp. The source is UTF-8; the Windows
// build compiles texts.cpp alone with -fexec-charset=GBK, so these are GBK bytes there.
// Messages carry %1, %2, ... where message() puts their values.
#pragma once

namespace text {

// The dialogue.
extern const char title[];
extern const char ask_levels[];
extern const char ask_children[];
extern const char ask_root[];
extern const char prompt[];
extern const char generating[];
extern const char generated[];

// Names of the answers, put into the messages about them.
extern const char levels_name[];
extern const char children_name[];
extern const char root_name[];

// A bad answer: %1 the answer's name, %2 the answer as typed.
extern const char answer_missing[];
extern const char answer_not_integer[];
extern const char answer_out_of_range[];
extern const char answer_negative[];

// A tree that can't fit: %1 the deepest path's bytes, %2 the limit; %1 directories, %2 free
// inodes. A count too large for 64 bits is shown as at_least (%1 the largest count).
extern const char path_too_long[];
extern const char too_many_directories[];
extern const char at_least[];

// %1 directories not made, %2 the first of them, %3 the system's reason.
extern const char not_made[];

// The progress line: %1 done, %2 in all, %3 percent; then, once a rate is known, %1
// directories a second and %2 seconds left.
extern const char progress[];
extern const char progress_rate[];
// After Ctrl-C: %1 directories made, %2 in all.
extern const char interrupted[];

}  // namespace text
