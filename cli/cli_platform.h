// The jami command's own needs of the operating system. Exactly one of platform_posix.cpp and
// platform_windows.cpp is linked.
#pragma once

namespace cli_platform {

// Makes sure that no file the program opens takes the place of a standard stream that it was
// started without: its output would go there, and its messages into a file of its own.
void hold_standard_streams();

// The end of a line of text in this system's streams.
extern const char line_end[];

}  // namespace cli_platform
