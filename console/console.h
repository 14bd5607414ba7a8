// The console toolkit: console set-up and colours, decimal text, and directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Sizes the console to `columns` by `lines` and sets its window title.
void biaoti(std::int32_t columns, std::int32_t lines, std::string title);
// Text written from now on has this console attribute (low 16 bits used).
void de(std::int32_t attribute);
// Waits `milliseconds`, then clears the screen.
void cd(std::int32_t milliseconds);
// Decimal digits of `number`, with a leading '-' when it is negative.
std::string in_str(std::int64_t number);

// Ctrl-C handling for long work: after catch_interrupts(), an interrupt only sets the flag
// that interrupted() reads; end_interrupted() restores the terminal and ends the process as
// interrupted (status 130 in a POSIX shell).
void catch_interrupts();
bool interrupted();
[[noreturn]] void end_interrupted();
// Whether standard error is a terminal, where a progress line makes sense.
bool err_is_terminal();

// A system error code (errno on POSIX, GetLastError on Windows); 0 means none.
struct SystemError {
  int code = 0;
  explicit operator bool() const { return code != 0; }
};
// The system's own words for the error.
std::string describe(SystemError error);

// Makes sure `directory` exists, creating missing parents. Costs one system call when the
// directory is new and its parent exists. A path that exists but is no directory fails.
SystemError ensure_dir(std::string_view directory);
// Ensures `directory` and returns it joined to `file_name` with one backslash. No file is
// touched. When `error` is given it receives the outcome of ensuring the directory.
std::string wjcc(std::string directory, std::string file_name, SystemError* error = nullptr);

// The longest path, in bytes, that the file API of this build accepts.
std::size_t path_limit();
// Inodes still free on the file system that would hold `path` (its nearest existing
// ancestor is asked), or nothing when the file system does not count them.
std::optional<std::uint64_t> free_inodes_for(std::string_view path);
