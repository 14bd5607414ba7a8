// Every text the program shows, defined in texts.cpp. The source is UTF-8; the Windows
// build compiles texts.cpp alone with -fexec-charset=GBK, so these are GBK bytes there.
#pragma once

namespace text {

extern const char title[];
extern const char ask_levels[];
extern const char ask_children[];
extern const char ask_root[];
extern const char prompt[];
extern const char generating[];
extern const char generated[];

// Names of the answers, for the error lines.
extern const char levels_name[];
extern const char children_name[];
extern const char root_name[];

extern const char error_prefix[];
extern const char missing[];
extern const char input_ended[];
extern const char invalid[];
extern const char not_integer[];
extern const char out_of_range[];
extern const char negative[];

extern const char path_too_long[];
extern const char bytes_over_limit[];
extern const char bytes[];
extern const char too_many[];
extern const char at_least[];
extern const char only_inodes_left[];
extern const char inodes[];

extern const char failed_count[];
extern const char failed_first[];
extern const char reason_sep[];

// The progress line and the end of an interrupted walk.
extern const char progress_dirs[];
extern const char progress_rate[];
extern const char progress_seconds[];
extern const char interrupted_made[];
extern const char interrupted_of[];
extern const char interrupted_end[];

}  // namespace text
