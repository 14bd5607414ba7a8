// The few operating-system services the toolkit needs, as plain functions.
// Exactly one implementation is linked into a program: platform_windows.cpp,
// platform_posix.cpp, or a test's fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Console set-up.
void set_console_size(int columns, int lines);
void set_title(std::string_view title);
void set_text_attribute(std::uint16_t attribute);
void clear_screen();
void sleep_ms(std::int32_t milliseconds);

// Interrupts. After catch_interrupts(), Ctrl-C (SIGINT; CTRL_C_EVENT or CTRL_BREAK_EVENT on
// Windows) sets a flag instead of ending the process, so that long work can stop cleanly.
void catch_interrupts();
bool interrupted();
// Undoes the program's terminal changes and ends the process as interrupted: on POSIX by
// SIGINT with its default action (status 130 in a shell), on Windows with
// STATUS_CONTROL_C_EXIT.
[[noreturn]] void end_interrupted();
// Whether standard error is a terminal (a console on Windows).
bool err_is_terminal();

// File system. Paths are narrow bytes; both '\' and '/' separate components.
enum class MkdirStatus { created, exists, parent_missing, failed };
struct MkdirResult {
  MkdirStatus status;
  int error;  // the system's code when status is parent_missing or failed
};
// One attempt at one directory: a single system call when the directory is new.
MkdirResult make_directory(std::string_view path);
// The system's own words for an error code returned above.
std::string error_text(int error);
// The longest path, in bytes, that the file API used here accepts.
std::size_t max_path_length();
// Free inodes on the file system holding the existing directory `path`, when it counts them.
// `found` is false when `path` does not exist, so that the caller can try its parent.
struct InodeQuery {
  bool found;
  std::optional<std::uint64_t> free;
};
InodeQuery free_inodes(std::string_view path);

}  // namespace platform
