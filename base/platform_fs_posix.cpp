// The generator's file-system layer on POSIX systems: mkdirat and openat relative to open
// directories, so that no path handed to the system need be longer than a few hundred bytes,
// whatever the depth.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <string>

#include "base/internal/fs.h"
#include "base/internal/saturating.h"

namespace fsys {

namespace {

// The path as the system takes it: '/' for '\', ended by a NUL. Short paths (all the walk
// gives) stay on the stack.
class Native {
 public:
  explicit Native(std::string_view path) {
    char* to = small_;
    if (path.size() >= sizeof small_) {
      big_.resize(path.size() + 1);
      to = big_.data();
    }
    for (std::size_t i = 0; i < path.size(); ++i) to[i] = path[i] == '\\' ? '/' : path[i];
    to[path.size()] = '\0';
    path_ = to;
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  const char* c_str() const { return path_; }

 private:
  char small_[1024];
  std::string big_;
  const char* path_;
};

int fd(Dir dir) { return static_cast<int>(dir); }

// Linux opens a directory for use as an anchor alone with O_PATH, which needs no read
// permission on it, only search, as mkdir with a whole path does.
#ifdef O_PATH
constexpr int anchor_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int anchor_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

}  // namespace

Dir current_directory() { return AT_FDCWD; }

Made make_directory(Dir at, std::string_view path) {
  const Native p(path);
  if (::mkdirat(fd(at), p.c_str(), 0777) == 0) return {};
  const int e = errno;
  if (e == ENOENT) return {{e}, true};
  if (e != EEXIST) return {{e}, false};
  // Something is there: fine when it is a directory; otherwise say what it really is (a file:
  // not a directory; a dangling link: no such file; a loop: too many levels of links).
  struct stat st;
  if (::fstatat(fd(at), p.c_str(), &st, 0) != 0) return {SystemError::last(), false};
  if (!S_ISDIR(st.st_mode)) return {{ENOTDIR}, false};
  return {{}, false, true};
}

Opened open_directory(Dir at, std::string_view path) {
  const Native p(path);
  const int d = ::openat(fd(at), p.c_str(), anchor_flags);
  if (d >= 0) return {{}, false, d};
  const int e = errno;
  return {{e}, e == ENOENT, 0};
}

void close_directory(Dir dir) { ::close(fd(dir)); }

namespace {

// Gives `fd` its `size`: written from `data` over and over, or, sparse, set without writing.
Written fill(int file, std::uint64_t size, bool sparse, std::string_view data, StopCheck stop) {
  if (sparse)
    return {::ftruncate(file, static_cast<off_t>(size)) == 0 ? SystemError{} : SystemError::last()};
  for (std::uint64_t left = size; left != 0;) {
    const std::size_t n = left < data.size() ? static_cast<std::size_t>(left) : data.size();
    const ssize_t w = ::write(file, data.data(), n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return {SystemError::last()};
    }
    left -= static_cast<std::uint64_t>(w);
    if (left != 0 && stop()) return {{}, false, true};
  }
  return {};
}

Written fill_and_close(int file, std::uint64_t size, bool sparse, std::string_view data,
                       StopCheck stop) {
  Written w = fill(file, size, sparse, data, stop);
  // A failed close can be the first word of a write that did not reach the disk.
  if (::close(file) != 0 && !w.error) w.error = SystemError::last();
  return w;
}

}  // namespace

Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop) {
  const Native p(path);
  constexpr int flags = O_WRONLY | O_CLOEXEC;
  const int file = ::openat(fd(at), p.c_str(), flags | O_CREAT | O_EXCL, 0666);
  if (file >= 0) return fill_and_close(file, size, sparse, data, stop);
  if (errno != EEXIST) return {SystemError::last()};
  // Only the walk's own kind of file is rewritten: never a link (that would write outside the
  // tree), nor a hard link (its other names are outside the tree too), nor anything that is no
  // regular file, which is not even opened (a device may act on being opened). What was looked
  // at is looked at again through the descriptor, so nothing put there meanwhile is written.
  const auto own = [](const struct stat& st) -> SystemError {
    if (S_ISDIR(st.st_mode)) return {EISDIR};
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return {EEXIST};
    return {};
  };
  struct stat before;
  if (::fstatat(fd(at), p.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return {SystemError::last()};
  if (const SystemError e = own(before)) return {e};
  if (static_cast<std::uint64_t>(before.st_size) == size) return {{}, true};
  const int again = ::openat(fd(at), p.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (again < 0)
    return {errno == ELOOP || errno == ENXIO ? SystemError{EEXIST} : SystemError::last()};
  struct stat st;
  Written w;
  if (::fstat(again, &st) != 0) {
    w.error = SystemError::last();
  } else if (const SystemError e = own(st)) {
    w.error = e;
  } else if (static_cast<std::uint64_t>(st.st_size) == size) {
    w.found = true;
  } else if (::ftruncate(again, 0) != 0) {
    w.error = SystemError::last();
  } else {
    return fill_and_close(again, size, sparse, data, stop);
  }
  ::close(again);
  return w;
}

namespace {

// `path` without its final separators: with them the system would follow a link at its end,
// and the calls below look at what stands there itself.
std::string_view itself(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return path;
}

Kind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::directory;
  if (S_ISREG(mode)) return Kind::regular;
  if (S_ISLNK(mode)) return Kind::link;
  return Kind::other;
}

}  // namespace

SystemError list_directory(Dir at, std::string_view path, EachEntry each, void* context) {
  const Native p(path.empty() ? std::string_view(".") : itself(path));
  const int d = ::openat(fd(at), p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (d < 0) return SystemError::last();
  DIR* dir = ::fdopendir(d);
  if (dir == nullptr) {
    const SystemError e = SystemError::last();
    ::close(d);
    return e;
  }
  SystemError error;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (e == nullptr) {
      if (errno != 0) error = SystemError::last();
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    Kind k = Kind::other;
#ifdef DT_DIR
    switch (e->d_type) {
      case DT_DIR:
        k = Kind::directory;
        break;
      case DT_REG:
        k = Kind::regular;
        break;
      case DT_LNK:
        k = Kind::link;
        break;
      case DT_UNKNOWN: {  // some file systems leave the kind to a look of its own
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
          k = kind_of(st.st_mode);
        break;
      }
      default:
        break;
    }
#else
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) k = kind_of(st.st_mode);
#endif
    each(context, name, k);
  }
  ::closedir(dir);
  return error;
}

Status status(Dir at, std::string_view path) {
  const Native p(itself(path));
  struct stat st;
  if (::fstatat(fd(at), p.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {SystemError::last()};
  return {{}, kind_of(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

SystemError read_file(Dir at, std::string_view path, std::string& buffer, EachChunk chunk,
                      void* context) {
  const Native p(itself(path));
  const int file = ::openat(fd(at), p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return SystemError::last();
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  SystemError error;
  for (;;) {
    const ssize_t n = ::read(file, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = SystemError::last();
      break;
    }
    if (n == 0 || !chunk(context, std::string_view(buffer.data(), static_cast<std::size_t>(n))))
      break;
  }
  ::close(file);
  return error;
}

Removed remove_file(Dir at, std::string_view path) {
  const Native p(itself(path));
  if (::unlinkat(fd(at), p.c_str(), 0) == 0) return {};
  if (errno == ENOENT) return {{}, true};
  return {SystemError::last()};
}

Removed remove_directory(Dir at, std::string_view path) {
  const Native p(itself(path));
  if (::unlinkat(fd(at), p.c_str(), AT_REMOVEDIR) == 0) return {};
  const int e = errno;
  if (e == ENOENT) return {{}, true};
  return {{e == EEXIST ? ENOTEMPTY : e}};  // POSIX lets a system say either for "not empty"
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

Encoding text_encoding() { return Encoding::utf8; }

}  // namespace fsys
