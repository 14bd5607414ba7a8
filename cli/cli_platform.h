// The jami command's own needs of the operating system. Exactly one of platform_posix.cpp and
// platform_windows.cpp is linked.
#pragma once

namespace cli_platform {

// Makes sure that no file the program opens takes the place of a standard stream that it was
// started without: its output would go there, and its messages into a file of its own.
void hold_standard_streams();

// Takes the user's language for the system's own words (its reasons for a failure) and the
// user's character type; numbers stay as the C locale writes them.
void take_user_locale();

bool standard_error_is_terminal();

// While on, SIGINT, SIGTERM and SIGHUP end the line drawn on standard error before they end
// the program (unless it was told to ignore them), so that the shell's prompt starts a line of
// its own.
void end_line_when_stopped(bool on);

// The end of a line of text in this system's streams.
extern const char line_end[];

}  // namespace cli_platform
