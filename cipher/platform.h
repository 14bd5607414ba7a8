// Inside the cipher: the file container's needs of the operating system, as plain functions.
// Exactly one of platform_posix.cpp and platform_windows.cpp is linked. Every error is the
// system's own (errno, GetLastError()), so that describe() gives the system's words for it;
// that is why no file here goes through the C runtime's streams.
//
// Inputs are read through a handle, a chunk at a time; outputs are written whole, a file by
// replacing it. Reading a file some other way (mapping it) or writing one some other way (in
// place, through an unnamed temporary file) belongs here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace jami_platform {

// How an operation on a file went: done (no error), or the system's error and whether the
// file was open by then (an output: the new file made), which tells the messages apart.
struct Outcome {
  SystemError error;
  bool opened = false;
};

// A file open for reading, or a standard stream: a descriptor on POSIX systems, a HANDLE on
// Windows.
using Handle = std::intptr_t;

// Opens the file at `path` for reading, bytes unchanged.
SystemError open_for_reading(const std::string& path, Handle& handle);
void close(Handle handle);  // a handle from open_for_reading
Handle standard_input();
// The size of the open file when the system knows it ahead (a regular file), else 0.
std::size_t known_size(Handle handle);
// Reads at most `room` bytes into `to`: how many it read, 0 at the end of the input and on
// failure, which sets `error`.
std::size_t read_some(Handle handle, char* to, std::size_t room, SystemError& error);

// Replaces the file at `path` by `data` durably: a new file beside it, flushed to disk, then
// renamed over it. On failure the new file is removed and `path` is as it was. An existing
// file keeps its permission bits; one that is a directory or may not be written is refused
// before anything is made.
Outcome replace_file(const std::string& path, std::string_view data);
// All of `data` to standard output, bytes unchanged.
Outcome write_standard_output(std::string_view data);

// The end of a line of text in this system's files and streams.
extern const char line_end[];

}  // namespace jami_platform
