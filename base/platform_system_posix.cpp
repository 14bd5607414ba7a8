// What the POSIX layer tells of the system and its file systems: syncing and the caches, the
// kind, room and limits of a file system, what stands at a path, the working directory and
// random bytes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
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
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

#ifdef __linux__
namespace {

// A field of the mount table, its escapes (\040 for a space, \011, \012, \134) undone.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// What the mount table (/proc/self/mountinfo) says of the mount that holds `path`: its type
// with its subtype ("fuse.sshfs"), its source and its options (the mount's, then the file
// system's). The mount is the one whose id statx gives, or else the last one mounted on the
// longest mount point above the path.
void mount_of(const char* path, FileSystemKind& k) {
  std::uint64_t id = 0;
#ifdef STATX_MNT_ID
  struct statx sx;
  if (::statx(AT_FDCWD, path, 0, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID) != 0)
    id = sx.stx_mnt_id;
#endif
  char real[PATH_MAX];
  if (::realpath(path, real) == nullptr) return;
  const std::string_view where = real;
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return;
  std::size_t best = 0;
  char* line = nullptr;
  std::size_t room = 0;
  while (::getline(&line, &room, table) > 0) {
    std::vector<std::string_view> f;
    for (std::string_view rest = line; !rest.empty();) {
      const std::size_t space = rest.find_first_of(" \n");
      if (space != 0) f.push_back(rest.substr(0, space));
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 6 || dash == f.end() || f.end() - dash < 4) continue;
    const std::string point = unescaped(f[4]);
    const bool above = where.substr(0, point.size()) == point &&
                       (point == "/" || where.size() == point.size() || where[point.size()] == '/');
    const bool chosen = id != 0 ? std::to_string(id) == f[0] : above && point.size() >= best;
    if (!chosen) continue;
    best = point.size();
    k.name = std::string(dash[1]);
    k.source = unescaped(dash[2]);
    k.options = std::string(f[5]);
    for (std::string_view rest = dash[3]; !rest.empty();) {
      const std::string_view o = rest.substr(0, rest.find(','));
      const std::string own = "," + k.options + ",";
      if (own.find("," + std::string(o) + ",") == std::string::npos) (k.options += ',') += o;
      rest.remove_prefix(std::min(rest.size(), o.size() + 1));
    }
    if (id != 0) break;
  }
  std::free(line);
  std::fclose(table);
}

}  // namespace
#endif

std::optional<FileSystemKind> file_system_kind(std::string_view path) {
  const Native p(path.empty() ? std::string_view(".") : path);
#ifdef __linux__
  struct statfs s;
  if (::statfs(p.c_str(), &s) != 0) return std::nullopt;
  // The magic numbers of linux/magic.h for the file systems trees are usually made on, for
  // when the mount table can't be read.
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
  mount_of(p.c_str(), k);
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

Cpu process_cpu() {
  struct rusage u {};
  if (::getrusage(RUSAGE_SELF, &u) != 0) return {};
  const auto ns = [](const struct timeval& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_usec) * 1000u;
  };
  return {ns(u.ru_utime), ns(u.ru_stime)};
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
