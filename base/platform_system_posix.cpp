// What the POSIX layer tells of the system and its file systems: syncing and the caches, the
// kind, room and limits of a file system, what stands at a path, the working directory and
// random bytes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#endif
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/internal/fs.h"
#include "base/internal/saturating.h"
#include "base/internal/system_facts.h"
#include "posix_native.h"

namespace fsys {

SystemError sync_file_system(std::string_view path) {
#ifdef __linux__
  const Native p(path);
  const int d = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return SystemError::last();
  const SystemError e = ::syncfs(d) == 0 ? SystemError{} : SystemError::last();
  ::close(d);
  return e;
#else
  (void)path;
  ::sync();
  return {};
#endif
}

SystemError can_sync_file_system(std::string_view) { return {}; }  // anyone may

namespace {
#ifdef __linux__
// The kernel's knob for dropping its caches: writing 3 drops the page cache and the dentries
// and inodes.
constexpr const char* drop_caches_knob = "/proc/sys/vm/drop_caches";
#endif
}  // namespace

SystemError can_drop_caches() {
#ifdef __linux__
  if (::access(drop_caches_knob, W_OK) != 0) return SystemError::last();
  return {};
#else
  return {ENOTSUP};
#endif
}

SystemError drop_caches() {
#ifdef __linux__
  ::sync();
  const int knob = ::open(drop_caches_knob, O_WRONLY | O_CLOEXEC);
  if (knob < 0) return SystemError::last();
  SystemError e;
  if (::write(knob, "3\n", 2) != 2) e = SystemError::last();
  if (::close(knob) != 0 && !e) e = SystemError::last();
  return e;
#else
  return {ENOTSUP};
#endif
}

std::optional<FileSystemKind> file_system_kind(std::string_view path) {
  const Native p(path.empty() ? std::string_view(".") : path);
#ifdef __linux__
  struct statfs s;
  if (::statfs(p.c_str(), &s) != 0) return std::nullopt;
  // The magic numbers of linux/magic.h for the file systems trees are usually made on.
  static const struct {
    unsigned long magic;
    const char* name;
  } names[] = {{0xEF53, "ext4"},       {0x58465342, "xfs"},       {0x9123683E, "btrfs"},
               {0x01021994, "tmpfs"},  {0x6969, "nfs"},           {0xFF534D42, "cifs"},
               {0x65735546, "fuse"},   {0x794C7630, "overlayfs"}, {0x2FC12FC1, "zfs"},
               {0x0BD00BD0, "lustre"}, {0x47504653, "gpfs"},      {0x00C36400, "ceph"}};
  FileSystemKind k;
  k.block_size = static_cast<std::uint64_t>(s.f_bsize);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(s.f_type));
  k.name = hex;
  for (const auto& n : names)
    if (n.magic == static_cast<unsigned long>(s.f_type)) k.name = n.name;
  return k;
#else
  struct statvfs s;
  if (::statvfs(p.c_str(), &s) != 0) return std::nullopt;
  return FileSystemKind{"", static_cast<std::uint64_t>(s.f_bsize)};
#endif
}

Limits limits() {
  // The kernel looks up every component of a path on every call. On a 5,000-deep chain a switch
  // after 16 to 64 bytes was equally fast, after 128 bytes 8% slower, after 256 15%; 64 bytes
  // (twenty levels) keeps wide trees below roots of usual length from opening any.
  return {64, PATH_MAX - 1, 16};
}

char separator() { return '/'; }

std::string working_directory() {
  std::string path(PATH_MAX, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return "";
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

bool lead_byte(unsigned char) { return false; }

PathRoom path_room(std::string_view root) {
  return {root.size(), std::numeric_limits<std::uint64_t>::max()};
}

Presence presence(std::string_view path) {
  const Native p(path.empty() ? std::string_view(".") : path);
  struct stat st;
  if (::stat(p.c_str(), &st) == 0) return Presence::present;
  return errno == ENOENT ? Presence::absent : Presence::unknown;
}

Probe probe(std::string_view path) {
  const Native p(path.empty() ? std::string_view(".") : path);
  struct stat st;
  if (::stat(p.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return {Probe::other, false, {ENOTDIR}};
    // As the process's effective ids: those that mkdir is judged by.
    if (::faccessat(AT_FDCWD, p.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      return {Probe::directory, false, SystemError::last()};
    return {Probe::directory, true, {}};
  }
  const int e = errno;
  if (e != ENOENT) return {Probe::other, false, {e}};
  // Nothing there, or a link that leads nowhere, which a directory can't be made in place of.
  // (Without its final separators: with them the link would be followed.)
  std::string_view name = path;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  if (::lstat(Native(name).c_str(), &st) == 0) return {Probe::other, false, {ENOENT}};
  return {};
}

std::optional<Capacity> capacity(std::string_view path) {
  const Native p(path.empty() ? std::string_view(".") : path);
  struct statvfs s;
  if (::statvfs(p.c_str(), &s) != 0) return std::nullopt;
  Capacity c;
  c.unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
  if (s.f_files != 0) {  // zero: the file system does not count inodes (btrfs, ...)
    c.free_inodes = s.f_favail;
    c.total_inodes = s.f_files;
  }
  c.free_bytes = times_sat(s.f_bavail, c.unit);
  c.total_bytes = times_sat(s.f_blocks, c.unit);
  return c;
}

std::optional<std::uint64_t> largest_file(std::string_view path) {
  const Native p(path);
  // The bits a file's size takes as a signed number: 64 where off_t is the limit.
  const long bits = ::pathconf(p.c_str(), _PC_FILESIZEBITS);
  if (bits <= 1) return std::nullopt;
  if (bits >= 64) return static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return (std::uint64_t{1} << (bits - 1)) - 1;
}

SystemError random_bytes(std::span<unsigned char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
#ifdef __linux__
    const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError::last();
    }
    done += static_cast<std::size_t>(n);
#else
    const std::size_t n = std::min<std::size_t>(bytes.size() - done, 256);  // getentropy's most
    if (::getentropy(bytes.data() + done, n) != 0) return SystemError::last();
    done += n;
#endif
  }
  return {};
}

Encoding text_encoding() { return Encoding::utf8; }

}  // namespace fsys
