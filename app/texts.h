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

// A tree that can't fit: %1 characters in the deepest path, %2 the system's limit. %1 directories
// in each of the others, shown as at_least (%1 the largest count) when too many for 64 bits:
// %2 the most the file system can ever hold; %2 free inodes; %2 bytes a directory takes at
// least and %3 free bytes.
extern const char path_too_long[];
extern const char beyond_file_system[];
extern const char too_many_directories[];
extern const char too_little_space[];
extern const char at_least[];

// Put where an answer or a path shown in a message is cut.
extern const char ellipsis[];

// %1 directories not made, %2 the first of them, %3 the system's reason.
extern const char not_made[];

// The progress line: %1 done, %2 in all, %3 percent; then, once a rate is known, %1
// directories a second and %2 seconds left.
extern const char progress[];
extern const char progress_rate[];
// After Ctrl-C: %1 directories made, %2 in all.
extern const char interrupted[];

// Standard output could not be written: %1 the system's reason.
extern const char cannot_write_output[];

}  // namespace text
