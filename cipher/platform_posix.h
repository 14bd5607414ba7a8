// Inside the cipher's POSIX layer: what its files share. Each file has one job: the streams
// (platform_posix_streams.cpp), the new files' names and the signal guard that removes them
// (platform_posix_temporary.cpp), the working mapping (platform_posix_mapping.cpp), and how
// an output is examined and kept (platform_posix_output.cpp). Plain types here, so that the
// system's own names stay in those files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/system_error.h"
#include "cipher_platform.h"

namespace jami_platform::posix {

inline int fd_of(Handle handle) { return static_cast<int>(handle); }
inline SystemError last() { return SystemError::last(); }

// Opens `path` (relative to the working directory, or to the directory `dir`), again when a
// signal interrupts it. -1 with errno on failure.
int retry_open(const char* path, int flags, unsigned mode = 0);
int retry_open_at(int dir, const char* path, int flags, unsigned mode = 0);

// Writes all of `data`, from `offset` on when `offset` >= 0, else at the file's position.
// `progress` hears of every 64 MiB.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset,
               Reporter progress = {});

// Reserves the bytes [from, to) of the file so that a full disk fails now and not as a
// SIGBUS in the mapping later. `grow`: the file's size becomes `to` as well.
SystemError reserve(int fd, std::size_t from, std::size_t to, bool grow);

// A name for a new file of ours beside the output: hidden, and of a fixed length whatever the
// output's name, so that it fits wherever the output's name fits (it is made relative to the
// directory, so the directory's path adds nothing to it).
std::string temporary_name();
// Has `name` in the directory `dir` removed if a signal ends the process while it exists:
// from before it is made, since a signal between making it and guarding it would leave it
// behind. Any thread, any number of names at once: the guard's number, for unguard() when it
// is renamed or removed (which sets it to -1); -1 when it can't be guarded.
int guard(int dir, const std::string& name);
void unguard(int& id);

// A new file in the directory `dir` that has no name, or (where the system can't do that, or
// `named_later` and it could not be given a name later) a named one, guarded by `guard_id`,
// whose name goes to `temp`. -1 with errno on failure.
int new_file(int dir, std::string& temp, int& guard_id, bool named_later);
// Gives the unnamed file `fd` the name `name` in `dir`: false with errno.
bool name_unnamed(int fd, int dir, const std::string& name);

// SIGINT, SIGTERM and SIGHUP wait (on this thread) while a file is written in place, so that
// it is never left half written by them.
void hold_stopping_signals();
void release_stopping_signals();
// A directory's descriptor for making names in it: open for reading, so that it can be
// flushed, or where reading is not allowed, for naming alone. -1 with errno on failure.
int open_directory(const std::string& path);

}  // namespace jami_platform::posix
