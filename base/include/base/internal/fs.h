// What the project's libraries need of the file system, as plain functions. Exactly one
// implementation is linked into a program: platform_posix.cpp, platform_windows.cpp, or a test's
// fake. Nothing here keeps state between calls, so walks on different threads never meet: each walk
// holds its own open directories.
//
// Paths are narrow bytes as the user gave them (the system's code page on Windows); both '\'
// and '/' separate components. A path is given relative to an open directory (`Dir`), or to
// current_directory(), which also takes absolute paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace fsys {

// A directory that paths are given relative to: a descriptor on POSIX systems; on Windows, which
// has no creation relative to a handle, the directory's absolute extended-length path.
using Dir = std::intptr_t;
Dir current_directory();

struct Made {
  SystemError error;            // none: the directory exists now, new or not
  bool parent_missing = false;  // the error is that a directory above it is missing
  bool found = false;           // it was there already
};
// One attempt at one directory: a single system call when it is new. A path that exists but is
// no directory (a file, a dangling link, a link loop) fails with the system's reason for that.
Made make_directory(Dir at, std::string_view path);

struct Opened {
  SystemError error;
  bool missing = false;  // the directory does not exist (so it can be made, then opened)
  Dir dir = 0;
};
// Opens an existing directory for making others relative to it. Close it with close_directory.
Opened open_directory(Dir at, std::string_view path);
void close_directory(Dir dir);

// Asked between the chunks of one file whether the walk must stop (Ctrl-C), so that large files
// do not hold it up; a file so cut short has the wrong size, which a rerun writes anew.
struct StopCheck {
  bool (*stop)(void* context) = nullptr;
  void* context = nullptr;
  bool operator()() const { return stop != nullptr && stop(context); }
};

struct Written {
  SystemError error;       // none: the file is there, whole unless cut short
  bool found = false;      // it was there already, of the right size, and was left alone
  bool cut_short = false;  // `stop` said to stop before it was whole
};
// One attempt at one regular file of `size` bytes: a fresh file costs one exclusive create, one
// write per chunk of `data` (written over and over; never empty when `size` is not 0) and one
// close; `sparse` sets its size without writing, leaving a hole. Only when the create finds the
// file there is it looked at: a regular file of the right size is left alone; one of a wrong
// size (a write cut off by a crash or a full disk) is written anew, but only when it has a
// single link (a hard link's other names are outside the tree). Anything else in its place (a
// link, a device, a FIFO, a hard-linked file, a directory) fails.
Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop = {});

// What an entry is, as a listing or a look at it tells, never following a link.
enum class Kind { directory, regular, link, other };

// Calls `each` with the name and kind of every entry of the directory `path` ("." and ".."
// left out), read with one listing; a kind the listing does not give is asked of the system.
// The directory itself is never reached through a link at its own place.
using EachEntry = void (*)(void* context, std::string_view name, Kind kind);
SystemError list_directory(Dir at, std::string_view path, EachEntry each, void* context);

// What is at `path`, its own self when it is a link. `error` is set when nothing is there
// (the system's "no such file") or it can't be looked at.
struct Status {
  SystemError error;
  Kind kind = Kind::other;
  std::uint64_t size = 0;  // of a regular file
};
Status status(Dir at, std::string_view path);

// Reads the regular file at `path` from its start, chunk after chunk, into `buffer`, and calls
// `chunk` with what each read gave until the end or until `chunk` answers false. Never
// through a link.
using EachChunk = bool (*)(void* context, std::string_view bytes);
SystemError read_file(Dir at, std::string_view path, std::string& buffer, EachChunk chunk,
                      void* context);

// Removes the file (or link: never what it leads to) at `path`; `gone`: nothing was there.
struct Removed {
  SystemError error;
  bool gone = false;
};
Removed remove_file(Dir at, std::string_view path);
// Removes the empty directory at `path`: a directory that still holds anything fails (the
// system's "directory not empty"), and so does a link or a file in its place.
Removed remove_directory(Dir at, std::string_view path);

// The name of the kind of file system that holds the existing `path` ("ext4", "tmpfs", "NTFS",
// ...), and its block size; nothing when the system does not say.
struct FileSystemKind {
  std::string name;
  std::uint64_t block_size = 0;
};
std::optional<FileSystemKind> file_system_kind(std::string_view path);

// How the walk should use the calls above.
struct Limits {
  // Once a path from the directory it is given relative to grows past this many bytes, the walk
  // opens a deeper directory and goes on from there: long paths cost the system a lookup per
  // component on every call.
  std::size_t relative_path;
  // The longest path that one call takes.
  std::size_t call_path;
  // Directories one walk keeps open at once.
  std::size_t open_directories;
};
Limits limits();

// Whether `c` starts a two-byte character of the file API's code page, whose second byte may
// look like a separator. Never on POSIX systems, whose separators never occur inside a
// character.
bool lead_byte(unsigned char c);

// How the system counts the length of paths below `root`: the length of the path that `root`
// followed by a name becomes (on Windows, characters of its absolute extended-length form), and
// the longest path the system can address at all.
struct PathRoom {
  std::uint64_t used;
  std::uint64_t limit;
};
PathRoom path_room(std::string_view root);

// Whether `path` names something that exists (followed through links).
enum class Presence { absent, present, unknown };
Presence presence(std::string_view path);

// What stands at `path`, followed through links, as far as the system tells without changing
// anything: nothing, a directory (and whether this process may make entries in it, where the
// system can tell), or something that is no directory, with the reason a directory can't be
// made or used there (a file: not a directory; a dangling link: no such file; a loop; no
// permission to look).
struct Probe {
  enum Kind { absent, directory, other } kind = absent;
  bool writable = true;
  SystemError error;  // why it is no directory, or why it is not writable
};
Probe probe(std::string_view path);

// What the file system holding the existing directory `path` can still take; nothing when
// `path` is no existing directory or the system does not say.
struct Capacity {
  std::optional<std::uint64_t> free_inodes, total_inodes;  // when the file system counts them
  std::uint64_t free_bytes = 0, total_bytes = 0;
  std::uint64_t unit = 0;                   // the allocation unit: the least a directory takes
  std::optional<std::uint64_t> file_limit;  // files a volume can ever hold, when fixed
};
std::optional<Capacity> capacity(std::string_view path);

// The encoding of the program's texts and of what is typed at it: GBK on Windows, UTF-8
// elsewhere. Decides where a text may be cut.
enum class Encoding { utf8, gbk };
Encoding text_encoding();

}  // namespace fsys
