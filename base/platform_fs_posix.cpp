// The file-system layer on POSIX systems: everything below a tree's root is reached relative to
// open directories, one name at a time or with openat2's RESOLVE_NO_SYMLINKS, so that no link
// leads a walk out of its tree and no path handed to the system is long, whatever the depth.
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
#include "posix_native.h"

namespace fsys {

namespace {

int fd(Dir dir) { return static_cast<int>(dir); }

// Linux opens a directory for use as an anchor alone with O_PATH, which needs no read
// permission on it, only search, as mkdir with a whole path does.
#ifdef O_PATH
constexpr int anchor_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int anchor_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
constexpr int listing_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int flags_for(Use use) { return use == Use::listing ? listing_flags : anchor_flags; }

// Whether the open `child`, reached by a name in the open `parent`, is on the parent's mount:
// a mount point (a bind mount of a directory of the same file system included, whose device is
// the same) is another place than the tree. Linux tells by the mount's id or the mount-root
// attribute; other systems by the device alone.
bool same_mount(int parent, int child) {
#if defined(__linux__) && defined(STATX_MNT_ID)
  struct statx p {
  }, c{};
  if (::statx(child, "", AT_EMPTY_PATH, STATX_MNT_ID, &c) == 0) {
    if ((c.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
      return (c.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0;
    if ((c.stx_mask & STATX_MNT_ID) != 0 &&
        ::statx(parent, "", AT_EMPTY_PATH, STATX_MNT_ID, &p) == 0 &&
        (p.stx_mask & STATX_MNT_ID) != 0)
      return p.stx_mnt_id == c.stx_mnt_id;
  }
#endif
  struct stat p_st, c_st;
  if (::fstat(parent, &p_st) != 0 || ::fstat(child, &c_st) != 0) return true;
  return p_st.st_dev == c_st.st_dev;
}

// Opens `path` relative to `at` one component at a time, none followed if it is a link nor
// entered if it is a mount point: every component but the last as a directory, the last with
// `flags` and O_NOFOLLOW. A mount point in the way fails with EXDEV, as openat2 says it.
int open_by_parts(int at, const char* path, int flags, mode_t mode) {
  int here = at;
  const auto step = [&here, at](int next) {
    const int e = errno;
    if (next >= 0 && !same_mount(here, next)) {
      ::close(next);
      next = -1;
      errno = EXDEV;
    } else if (next < 0) {
      errno = e;
    }
    if (here != at) {
      const int kept = errno;
      ::close(here);
      errno = kept;
    }
    return next;
  };
  const char* part = path;
  for (const char* slash; (slash = std::strchr(part, '/')) != nullptr; part = slash + 1) {
    if (slash == part) continue;
    const std::string name(part, slash);
    const int next = step(::openat(here, name.c_str(), anchor_flags | O_NOFOLLOW));
    if (next < 0) return -1;
    here = next;
  }
  return step(::openat(here, part, flags | O_NOFOLLOW, mode));
}

#ifdef __linux__
std::atomic<bool> without_openat2{false};
#endif

// Opens `path` relative to `at` without following a link at any component nor crossing into
// another mount: one openat2 call where the kernel has it (Linux 5.6), else one open a
// component.
int open_no_links(int at, const char* path, int flags, mode_t mode = 0) {
#ifdef __linux__
  if (!without_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long opened = ::syscall(SYS_openat2, at, path, &how, sizeof how);
    if (opened >= 0 || errno != ENOSYS) return static_cast<int>(opened);
    without_openat2.store(true, std::memory_order_relaxed);
  }
#endif
  return open_by_parts(at, path, flags, mode);
}

// A link where a directory is needed: said as what it is to the walk, no directory.
int no_link(int e) { return e == ELOOP ? ENOTDIR : e; }

}  // namespace

Dir current_directory() { return AT_FDCWD; }

Made make_directory(Dir at, std::string_view path, bool look) {
  const Native p(path);
  if (::mkdirat(fd(at), p.c_str(), 0777) == 0) return {};
  const int e = errno;
  if (e == ENOENT) return {{e}, true};
  if (e != EEXIST) return {{e}, false};
  if (!look) return {{}, false, true};
  // Something is there: fine when it is a directory; otherwise say what it really is (a file:
  // not a directory; a dangling link: no such file; a loop: too many levels of links).
  struct stat st;
  if (::fstatat(fd(at), p.c_str(), &st, 0) != 0) return {SystemError::last(), false};
  if (!S_ISDIR(st.st_mode)) return {{ENOTDIR}, false};
  return {{}, false, true};
}

Opened open_directory(Dir at, std::string_view path, Use use) {
  const Native p(path);
  const int d = ::openat(fd(at), p.c_str(), flags_for(use));
  if (d >= 0) return {{}, false, d};
  const int e = errno;
  return {{e}, e == ENOENT, 0};
}

Opened open_below(Dir at, std::string_view path, Use use) {
  const Native p(path);
  const int d = open_no_links(fd(at), p.c_str(), flags_for(use));
  if (d >= 0) return {{}, false, d};
  const int e = no_link(errno);
  // A link, a file or a mount point: not the tree's directory, left as it is.
  return {{e}, e == ENOENT, 0, e == ENOTDIR || e == EXDEV};
}

void close_directory(Dir dir) { ::close(fd(dir)); }

Identity identify(Dir dir) {
  struct stat st;
  if (::fstat(fd(dir), &st) != 0) return {SystemError::last()};
  return {{}, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Opened open_above(Dir dir, std::size_t levels) {
  std::string up;
  for (std::size_t i = 0; i < levels; ++i) up += i == 0 ? ".." : "/..";
  const int d = ::openat(fd(dir), up.empty() ? "." : up.c_str(), anchor_flags);
  if (d >= 0) return {{}, false, d};
  return {SystemError::last()};
}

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

// The file `name` in `dir` that an exclusive create found there: rewritten only when it is the
// walk's own kind of file: never a link (that would write outside the tree), nor a hard link
// (its other names are outside the tree too), nor anything that is no regular file, which is
// not even opened (a device may act on being opened). What was looked at is looked at again
// through the descriptor, so nothing put there meanwhile is written.
Written complete(int dir, const char* name, std::uint64_t size, bool sparse, std::string_view data,
                 StopCheck stop) {
  const auto own = [](const struct stat& st) -> SystemError {
    if (S_ISDIR(st.st_mode)) return {EISDIR};
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return {EEXIST};
    return {};
  };
  struct stat before;
  if (::fstatat(dir, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return {SystemError::last()};
  if (const SystemError e = own(before)) return {e};
  if (static_cast<std::uint64_t>(before.st_size) == size) return {{}, true};
  const int again = open_no_links(dir, name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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

}  // namespace

Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop) {
  const Native p(path);
  const int file = open_no_links(fd(at), p.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
  if (file >= 0) return fill_and_close(file, size, sparse, data, stop);
  if (errno != EEXIST) return {{no_link(errno)}};
  // Something is there: looked at in its own directory, reached without links.
  const std::size_t last = p.last_start();
  if (last == 0) return complete(fd(at), p.c_str(), size, sparse, data, stop);
  const std::string parent(p.c_str(), last);
  const int dir = open_no_links(fd(at), parent.c_str(), anchor_flags);
  if (dir < 0) return {{no_link(errno)}};
  Written w = complete(dir, p.c_str() + last, size, sparse, data, stop);
  ::close(dir);
  return w;
}

namespace {

Kind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::directory;
  if (S_ISREG(mode)) return Kind::regular;
  if (S_ISLNK(mode)) return Kind::link;
  return Kind::other;
}

#ifdef DT_DIR
// The kind a listing gives; a file system that leaves it unknown is asked with a look.
Kind kind_listed(int dir, const char* name, unsigned char type) {
  switch (type) {
    case DT_DIR:
      return Kind::directory;
    case DT_REG:
      return Kind::regular;
    case DT_LNK:
      return Kind::link;
    case DT_UNKNOWN: {
      struct stat st;
      if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return kind_of(st.st_mode);
      return Kind::other;
    }
    default:
      return Kind::other;
  }
}
#endif

bool dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

#ifdef __linux__
SystemError list_directory(Dir dir, EachEntry each, void* context) {
  // getdents64 straight on the open directory: no second descriptor, no status calls.
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd(dir), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError::last();
    }
    if (n == 0) return {};
    // Each record: inode (8 bytes), offset (8), its length (2), the kind (1), the name.
    for (long at = 0; at < n;) {
      const char* record = buffer + at;
      unsigned short length = 0;
      std::memcpy(&length, record + 16, sizeof length);
      const auto type = static_cast<unsigned char>(record[18]);
      const char* name = record + 19;
      at += length;
      if (dot_or_dot_dot(name)) continue;
      if (!each(context, name, kind_listed(fd(dir), name, type))) return {};
    }
  }
}
#else
SystemError list_directory(Dir dir, EachEntry each, void* context) {
  // readdir needs a descriptor of its own, which closedir closes.
  const int copy = ::dup(fd(dir));
  if (copy < 0) return SystemError::last();
  DIR* d = ::fdopendir(copy);
  if (d == nullptr) {
    const SystemError e = SystemError::last();
    ::close(copy);
    return e;
  }
  SystemError error;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) error = SystemError::last();
      break;
    }
    if (dot_or_dot_dot(e->d_name)) continue;
#ifdef DT_DIR
    const Kind k = kind_listed(fd(dir), e->d_name, e->d_type);
#else
    struct stat st;
    const Kind k = ::fstatat(fd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                       ? kind_of(st.st_mode)
                       : Kind::other;
#endif
    if (!each(context, e->d_name, k)) break;
  }
  ::closedir(d);
  return error;
}
#endif

Status status(Dir at, std::string_view name) {
  const Native p(name);
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
  // statx tells, at the same cost, whether it is a mount point: not the tree's.
  struct statx sx;
  if (::statx(fd(at), p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &sx) == 0) {
    if ((sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) return {{EXDEV}};
    return {{}, kind_of(sx.stx_mode), static_cast<std::uint64_t>(sx.stx_size)};
  }
  if (errno != ENOSYS) return {SystemError::last()};
#endif
  struct stat st;
  if (::fstatat(fd(at), p.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {SystemError::last()};
  return {{}, kind_of(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

SystemError read_file(Dir at, std::string_view name, std::string& buffer, EachChunk chunk,
                      void* context) {
  const Native p(name);
  // O_NONBLOCK: a FIFO put in a file's place reads as empty rather than waiting for a writer.
  const int file = open_no_links(fd(at), p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

Removed remove_file(Dir at, std::string_view name) {
  const Native p(name);
  if (::unlinkat(fd(at), p.c_str(), 0) == 0) return {};
  if (errno == ENOENT) return {{}, true};
  return {SystemError::last()};
}

Renamed rename_entry(Dir at, std::string_view from, std::string_view to) {
  const Native f(from), t(to);
  int result = -1;
#if defined(__linux__) && defined(SYS_renameat2)
  result = static_cast<int>(
      ::syscall(SYS_renameat2, fd(at), f.c_str(), fd(at), t.c_str(), 1 /* RENAME_NOREPLACE */));
  if (result != 0 && errno != ENOSYS && errno != EINVAL) {
    const int e = errno;
    return {{e}, e == ENOENT, e == EEXIST};
  }
#endif
  if (result != 0) {
    // Without RENAME_NOREPLACE: looked at first (a race can still replace what came between).
    struct stat st;
    if (::fstatat(fd(at), t.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return {{EEXIST}, false, true};
    if (::renameat(fd(at), f.c_str(), fd(at), t.c_str()) != 0) {
      const int e = errno;
      return {{e}, e == ENOENT, false};
    }
  }
  return {};
}

Removed remove_directory(Dir at, std::string_view name) {
  const Native p(name);
  if (::unlinkat(fd(at), p.c_str(), AT_REMOVEDIR) == 0) return {};
  const int e = errno;
  if (e == ENOENT) return {{}, true};
  return {{e == EEXIST ? ENOTEMPTY : e}};  // POSIX lets a system say either for "not empty"
}

}  // namespace fsys
