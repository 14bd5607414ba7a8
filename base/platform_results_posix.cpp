// The results files on POSIX systems: one written beside its place and renamed over it once
// whole, one that rows are appended to under an advisory lock, and standard output written
// past the streams.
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
#include "base/internal/results_files.h"
#include "base/internal/saturating.h"
#include "posix_native.h"

namespace fsys {

namespace {

// A name that no other run picks: a dot (hidden), the file's own name, and random letters.
std::string beside(std::string_view path) {
  static std::atomic<std::uint64_t> count{0};
  static const std::uint64_t seed = std::random_device{}() ^ static_cast<std::uint64_t>(::getpid());
  std::uint64_t x = seed + 0x9E3779B97F4A7C15ull * ++count;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string name(path.substr(0, start));
  name += '.';
  name += path.substr(start);
  name += ".wtree-";
  for (int i = 0; i < 10; ++i) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    name += "abcdefghijklmnopqrstuvwxyz0123456789"[x % 36];
  }
  return name;
}

}  // namespace

namespace {

// `path` with a symbolic link at its last name followed to what it names (a missing file too),
// link after link: the file that a shell's > writes.
std::string followed_link(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n <= 0) return path;
    to.resize(static_cast<std::size_t>(n));
    if (to[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) to = path.substr(0, slash + 1) + to;
    }
    path = std::move(to);
  }
  return path;
}

}  // namespace

Replacement begin_replacement(std::string_view path) {
  const Native p(path);
  const std::string target = followed_link(p.c_str());
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {{EEXIST}, true, -1, {}, {}};
  Replacement r;
  for (int attempt = 0; attempt < 100; ++attempt) {
    r.temporary = beside(target);
    const int fd = ::open(r.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      r.file = fd;
      r.place = target;
      return r;
    }
    if (errno != EEXIST) break;
  }
  return {SystemError::last(), false, -1, {}, {}};
}

SystemError write_replacement(const Replacement& r, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(r.file), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError::last();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

SystemError commit_replacement(Replacement& r, std::string_view path) {
  const Native p(path);
  SystemError e;
  if (::fsync(static_cast<int>(r.file)) != 0) e = SystemError::last();
  if (::close(static_cast<int>(r.file)) != 0 && !e) e = SystemError::last();
  r.file = -1;
  if (!e && ::rename(r.temporary.c_str(), r.place.empty() ? p.c_str() : r.place.c_str()) != 0)
    e = SystemError::last();
  if (e) ::unlink(r.temporary.c_str());
  return e;
}

void abandon_replacement(Replacement& r) {
  if (r.file < 0) return;
  ::close(static_cast<int>(r.file));
  ::unlink(r.temporary.c_str());
  r.file = -1;
}

namespace {

// The advisory lock on a file being appended to, held for a scope.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() { ::flock(fd_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// Cuts the file back to `size` bytes: what a failed write left is taken off again.
void cut_back(int fd, off_t size) {
  while (::ftruncate(fd, size) != 0 && errno == EINTR) {
  }
}

SystemError write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError::last();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

SystemError write_standard_output(std::string_view bytes) {
  return write_all(STDOUT_FILENO, bytes);
}

Appending begin_appending(std::string_view path, bool empty_first, std::string_view head) {
  const Native p(path);
  struct stat st;
  if (::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {{EEXIST}, true, -1, true, {}};
  // Made exclusively when new; otherwise opened as it is (links followed, as a shell's >>).
  constexpr int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(p.c_str(), flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST)  // there, or a link to a file not there yet
    fd = ::open(p.c_str(), flags | O_CREAT | (empty_first ? O_TRUNC : 0), 0666);
  if (fd < 0) return {SystemError::last(), false, -1, true, {}};
  Appending a{{}, false, fd, true, {}};
  const FileLock lock(fd);
  if (::fstat(fd, &st) != 0) {
    a.error = SystemError::last();
  } else if (st.st_size == 0) {
    a.error = write_all(fd, head);
    if (a.error) cut_back(fd, 0);
  } else {
    a.empty = false;
    char first[4096];
    const ssize_t n = ::pread(fd, first, sizeof first, 0);
    if (n < 0) {
      a.error = SystemError::last();
    } else {
      const std::string_view got(first, static_cast<std::size_t>(n));
      a.first_line = got.substr(0, got.find('\n'));
      if (!a.first_line.empty() && a.first_line.back() == '\r') a.first_line.pop_back();
    }
  }
  if (a.error) {
    ::close(fd);
    a.file = -1;
  }
  return a;
}

SystemError write_appending(const Appending& a, std::string_view bytes) {
  const int fd = static_cast<int>(a.file);
  const FileLock lock(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return SystemError::last();
  char last = '\n';
  if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) last = '\n';
  SystemError e;
  if (last != '\n') e = write_all(fd, "\n");
  if (!e) e = write_all(fd, bytes);
  // A row cut off by a full disk or a quota is taken back off: the file stays whole rows.
  if (e) cut_back(fd, st.st_size);
  return e;
}

SystemError end_appending(Appending& a) {
  if (a.file < 0) return {};
  const SystemError e =
      ::close(static_cast<int>(a.file)) == 0 ? SystemError{} : SystemError::last();
  a.file = -1;
  return e;
}

}  // namespace fsys
