// The cipher's POSIX layer: how an output is examined (a file to replace, one to write in
// place, one of our own descriptors, or one refused), how a new file takes over the old one's
// owner, mode and extended attributes, and how the area is delivered: flushed and renamed
// over the output, or written into it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <sys/syscall.h>
#include <sys/xattr.h>
// cachestat (Linux 6.5) is newer than some C libraries' headers; the number is the same on
// these machines.
#if !defined(SYS_cachestat) && \
    (defined(__aarch64__) || (defined(__x86_64__) && !defined(__ILP32__)))
#define SYS_cachestat 451
#endif
#endif

#include "cipher_platform.h"
#include "platform_posix.h"

namespace jami_platform {

using namespace posix;

namespace {

// Flushes the file to disk; with a reporter, in steps that it hears of.
SystemError flush(int fd, std::size_t size, Reporter progress) {
#ifdef __linux__
  if (progress.call != nullptr) {
    constexpr std::size_t step = std::size_t{64} << 20;
    for (std::size_t at = 0; at < size; at += step) {
      const std::size_t len = size - at < step ? size - at : step;
      if (::sync_file_range(fd, static_cast<off_t>(at), static_cast<off_t>(len),
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER) != 0)
        break;  // fsync below says what went wrong
      progress(at + len);
    }
  }
#else
  (void)size;
  (void)progress;
#endif
  if (::fsync(fd) != 0) return last();
  return {};
}

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor N that a path such as /dev/fd/N or /proc/self/fd/N names, else -1: writing
// there means writing to our own descriptor (standard output for /dev/stdout), at its
// position, as the caller's shell set it up.
int own_descriptor(const std::string& path) {
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const auto& prefix : prefixes) {
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
      continue;
    int n = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      n = n * 10 + (path[i] - '0');
    }
    return n;
  }
  return -1;
}

// What the output at `path` is, and so how it is written.
struct Examined {
  enum { replace, in_place, descriptor, refused } how = replace;
  std::string file;  // replace: the file to replace or make (a symbolic link's final target)
  bool exists = false;
  struct stat st {};
  SystemError error;  // refused
  int fd = -1;        // descriptor
};

// Follows the links at `path` by hand, so that the file they end at is what is replaced, not
// the link: `replace` with the file (or where a new one goes), or already another way out.
Examined follow_links(const std::string& path) {
  Examined e;
  std::string p = path;
  for (int hops = 0;; ++hops) {
    if (const int fd = own_descriptor(p); fd >= 0) {
      e.how = Examined::descriptor;
      e.fd = fd;
      return e;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        e.how = Examined::refused;
        e.error = last();
        return e;
      }
      e.file = p;  // made new; a missing directory shows when the file is made
      return e;
    }
    if (!S_ISLNK(st.st_mode)) {
      e.file = p;
      e.exists = true;
      e.st = st;
      return e;
    }
    if (hops == 40) {
      e.how = Examined::refused;
      e.error = {ELOOP};
      return e;
    }
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      e.how = Examined::in_place;
      return e;
    }
    target.resize(static_cast<std::size_t>(n));
    p = target[0] == '/' ? target : directory_of(p) + "/" + target;
  }
}

// Whether the kernel resolves `path` to the file follow_links found; a link it resolves
// otherwise (one of /proc's, or a race) is written through instead.
bool resolved_alike(const std::string& path, const Examined& e) {
  if (e.file == path) return true;
  struct stat followed {};
  const bool found = ::stat(path.c_str(), &followed) == 0;
  return found == e.exists &&
         (!found || (followed.st_dev == e.st.st_dev && followed.st_ino == e.st.st_ino));
}

Examined examine(const std::string& path) {
  Examined e = follow_links(path);
  if (e.how != Examined::replace) return e;
  if (!resolved_alike(path, e)) {
    e.how = Examined::in_place;
    return e;
  }
  if (!e.exists) return e;
  if (S_ISDIR(e.st.st_mode)) {
    e.how = Examined::refused;
    e.error = {EISDIR};
  } else if (::access(e.file.c_str(), W_OK) != 0) {  // as opening it for writing would
    e.how = Examined::refused;
    e.error = last();
  } else if (!S_ISREG(e.st.st_mode) || e.st.st_nlink != 1) {
    e.how = Examined::in_place;
  }
  return e;
}

// Gives the new file what the old one has: owner, group, mode bits, extended attributes
// (ACLs among them). False when the new file can't carry them all.
bool carry_over(int fd, const std::string& old, const struct stat& st) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
      ::fchown(fd, st.st_uid, st.st_gid) != 0)
    return false;
  if (::fchmod(fd, st.st_mode & 07777) != 0) return false;
#ifdef __linux__
  ssize_t len = ::llistxattr(old.c_str(), nullptr, 0);
  if (len < 0) return errno == ENOTSUP;
  std::string names(static_cast<std::size_t>(len), '\0');
  len = ::llistxattr(old.c_str(), names.data(), names.size());
  if (len < 0) return false;
  names.resize(static_cast<std::size_t>(len));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t n = ::lgetxattr(old.c_str(), name, value.data(), value.size());
    if (n < 0 || ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0) != 0)
      return false;
  }
#else
  (void)old;
#endif
  return true;
}

mode_t current_umask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

bool no_access(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Connects to the listening socket at `path`: a socket is written, never replaced.
int connect_to(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int e = errno;
    ::close(s);
    errno = e;
    return -1;
  }
  return s;
}

// Whether the file's cached pages are all clean: dropping them then writes nothing. False
// where the system can't tell.
bool cache_is_clean([[maybe_unused]] int fd) {
#ifdef SYS_cachestat
  struct {
    std::uint64_t from, length;  // length 0: to the end
  } range{0, 0};
  struct {
    std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
  } state{};
  return ::syscall(SYS_cachestat, fd, &range, &state, 0) == 0 && state.dirty == 0 &&
         state.writeback == 0 && state.cached != 0;
#else
  return false;
#endif
}

}  // namespace

Outcome WorkArea::open_for_output(const std::string& path, bool standard, std::size_t size) {
  path_ = path;
  Examined e;
  if (standard) {
    e.how = Examined::descriptor;
    e.fd = STDOUT_FILENO;
  } else {
    e = examine(path);
  }
  switch (e.how) {
    case Examined::descriptor:
      kind_ = Kind::descriptor;
      descriptor_ = e.fd;
      return scratch(size);
    case Examined::in_place:
      kind_ = Kind::in_place;
      if (e.exists && S_ISREG(e.st.st_mode)) beside_ = directory_of(e.file);
      return scratch(size);
    case Examined::refused:
      kind_ = Kind::refused;
      refused_ = e.error;
      return scratch(size);
    case Examined::replace:
      break;
  }
  base_ = name_of(e.file);
  const int dir = open_directory(directory_of(e.file));
  if (dir >= 0) dir_handle_ = dir;
  const int fd = dir >= 0 ? new_file(dir, temp_, guard_id_, true) : -1;
  if (fd < 0) {
    // A directory we may not write: in place (so no scratch beside it either); else refused.
    refused_ = last();
    kind_ = e.exists && no_access(refused_.code) ? Kind::in_place : Kind::refused;
    return scratch(size);
  }
  file_ = fd;
  if (e.exists ? !carry_over(fd, e.file, e.st) : ::fchmod(fd, 0666 & ~current_umask()) != 0) {
    // Replacing would lose the owner or something else of the old file: in place.
    ::close(fd);
    file_ = -1;
    if (!temp_.empty()) {
      ::unlinkat(dir, temp_.c_str(), 0);
      unguard(guard_id_);
      temp_.clear();
    }
    kind_ = Kind::in_place;
    beside_ = directory_of(e.file);
    return scratch(size);
  }
  kind_ = Kind::replace;
  output_file_ = true;
  if (e.exists) {
    old_ = base_;
    old_dev_ = e.st.st_dev;
    old_ino_ = e.st.st_ino;
  }
  return map(size);
}

void WorkArea::give_back_old(Handle input) const {
  if (old_.empty()) return;
  const int fd = retry_open_at(fd_of(dir_handle_), old_.c_str(),
                               O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat st {};
  struct stat in {};
  const bool same = ::fstat(fd, &st) == 0 && st.st_dev == old_dev_ && st.st_ino == old_ino_;
  const bool is_input =
      ::fstat(fd_of(input), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
  if (same && !is_input && cache_is_clean(fd)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

Outcome WorkArea::deliver(std::size_t size, Reporter progress) {
  switch (kind_) {
    case Kind::none:
      return {{EINVAL}, false};
    case Kind::refused:
      return {refused_, false};
    case Kind::descriptor:
      if (!write_all(fd_of(descriptor_), data_, size, -1, progress)) return {last(), true};
      return {{}, true};
    case Kind::in_place:
      return deliver_in_place(size, progress);
    case Kind::replace:
      break;
  }
  return deliver_replacement(size, progress);
}

Outcome WorkArea::deliver_in_place(std::size_t size, Reporter progress) {
  int fd = retry_open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENXIO) fd = connect_to(path_);
  if (fd < 0) return {last(), false};
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  SystemError e;
  // A stopping signal waits until the file is whole: its old bytes are gone from the start.
  struct Held {
    bool on;
    explicit Held(bool regular) : on(regular) {
      if (on) hold_stopping_signals();
    }
    ~Held() {
      if (on) release_stopping_signals();
    }
  } held(regular);
  if (regular) {
    // Nothing is touched unless all of it fits.
    if (!(e = reserve(fd, 0, size, false)) && !write_all(fd, data_, size, 0, progress)) e = last();
    if (!e && ::ftruncate(fd, static_cast<off_t>(size)) != 0) e = last();
    if (!e && ::fsync(fd) != 0) e = last();
  } else if (!write_all(fd, data_, size, -1, progress)) {
    e = last();
  }
  if (::close(fd) != 0 && !e && errno != EINTR) e = last();
  return {e, true};
}

Outcome WorkArea::deliver_replacement(std::size_t size, Reporter progress) {
  const int fd = fd_of(file_);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return {last(), true};
  if (const SystemError e = flush(fd, size, progress)) return {e, true};
  release();
  const int dir = fd_of(dir_handle_);
  if (temp_.empty())
    if (const SystemError e = name_the_new_file(fd, dir)) return {e, true};
  if (::renameat(dir, temp_.c_str(), dir, base_.c_str()) != 0) return {last(), true};
  temp_.clear();
  unguard(guard_id_);
  // The rename reaches the disk with the directory; not every file system can sync a
  // directory (nor a directory open for naming alone), and the new content is in place
  // either way.
  ::fsync(dir);
  kind_ = Kind::none;
  return {{}, true};
}

// Gives the unnamed new file `fd` a name in `dir` beside the output, for the rename over it.
SystemError WorkArea::name_the_new_file(int fd, int dir) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name();
    guard_id_ = guard(dir, name);
    if (name_unnamed(fd, dir, name)) {
      temp_ = name;
      return {};
    }
    const SystemError e = last();
    unguard(guard_id_);
    if (e.code != EEXIST) return e;
  }
  return {EEXIST};
}

}  // namespace jami_platform
