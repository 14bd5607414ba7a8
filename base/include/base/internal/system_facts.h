// What the system tells of itself and does for the whole machine: syncing and dropping caches,
// the kind and room of a file system, what stands at a path, the working directory, random
// bytes, and the encoding of the program's texts. Paths as in fs.h, followed through links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace fsys {

// Flushes to its disk what the file system holding the existing `path` keeps in memory:
// syncfs on Linux (sync elsewhere on POSIX systems), FlushFileBuffers on the volume on Windows
// (which needs an administrator).
SystemError sync_file_system(std::string_view path);
// Whether this process may do that for `path`, which need not exist yet: none, or why not.
SystemError can_sync_file_system(std::string_view path);
// Whether this process may drop the kernel's caches (Linux, as root): none, or why not
// (another system: "not supported").
SystemError can_drop_caches();
// Writes dirty data out, then drops the kernel's page, dentry and inode caches.
SystemError drop_caches();

// The name of the kind of file system that holds the existing `path` ("ext4", "tmpfs",
// "fuse.sshfs", "NTFS", ...), and its block size; where the system tells, what it is mounted
// from ("/dev/sda1", "server:/export", "C:\\") and with which options ("rw,relatime,..."), as
// the mount table has them. Nothing when the system does not say.
struct FileSystemKind {
  std::string name;
  std::uint64_t block_size = 0;
  std::string source, options;
};
std::optional<FileSystemKind> file_system_kind(std::string_view path);

// How the system counts the length of paths below `root`: the length of the path that `root`
// followed by a name becomes (on Windows, characters of its absolute extended-length form), and
// the longest path the system can address at all.
struct PathRoom {
  std::uint64_t used;
  std::uint64_t limit;
};
PathRoom path_room(std::string_view root);

// The process's working directory as a path (empty when the system can't say): what relative
// paths are taken from.
std::string working_directory();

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

// The largest file the file system holding the existing directory `path` takes, in bytes;
// nothing when the system does not say.
std::optional<std::uint64_t> largest_file(std::string_view path);

// The processor time this process has used so far, all its threads, in nanoseconds: in user
// mode and in the system on its behalf (getrusage; GetProcessTimes on Windows).
struct Cpu {
  std::uint64_t user_ns = 0, system_ns = 0;
};
Cpu process_cpu();

// Fills `bytes` from the system's own source of random numbers (getrandom; BCryptGenRandom on
// Windows): for a token that no other process can have guessed.
SystemError random_bytes(std::span<unsigned char> bytes);

// The encoding of the program's texts and of what is typed at it: GBK on Windows, UTF-8
// elsewhere. Decides where a text may be cut.
enum class Encoding { utf8, gbk };
Encoding text_encoding();

}  // namespace fsys
