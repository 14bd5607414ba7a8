// The file container's system calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cipher/platform.h"

namespace jami_platform {
namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

mode_t current_umask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

const char line_end[] = "\n";

SystemError open_for_reading(const std::string& path, Handle& handle) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return SystemError::last();
  handle = fd;
  return {};
}

void close(Handle handle) { ::close(fd_of(handle)); }

Handle standard_input() { return STDIN_FILENO; }

std::size_t known_size(Handle handle) {
  struct stat st {};
  if (::fstat(fd_of(handle), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<std::size_t>(st.st_size);
}

std::size_t read_some(Handle handle, char* to, std::size_t room, SystemError& error) {
  for (;;) {
    const ssize_t n = ::read(fd_of(handle), to, room);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      error = SystemError::last();
      return 0;
    }
  }
}

Outcome replace_file(const std::string& path, std::string_view data) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return {{EISDIR}};
  if (exists && ::access(path.c_str(), W_OK) != 0)  // as opening it for writing would
    return {SystemError::last()};
  const auto slash = path.find_last_of('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "/." + base + ".jami-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0 && errno == ENAMETOOLONG) {
    temp = dir + "/.jami-XXXXXX";
    fd = ::mkstemp(temp.data());
  }
  if (fd < 0) return {SystemError::last()};
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~current_umask());
  bool open = true;
  auto fail = [&] {
    const SystemError error = SystemError::last();
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    return Outcome{error, true};
  };
  // The owner too, where allowed (root writing someone's file); not being allowed to is no
  // reason to fail, the caller could have written the file but not given it away.
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
    (void)!::fchown(fd, st.st_uid, st.st_gid);
  if (::fchmod(fd, mode) != 0 || !write_all(fd, data) || ::fsync(fd) != 0) return fail();
  open = false;
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) return fail();
  // The rename itself reaches the disk with the directory; not every file system can sync
  // a directory, and the new content is in place either way.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {{}, true};
}

Outcome write_standard_output(std::string_view data) {
  if (!write_all(STDOUT_FILENO, data)) return {SystemError::last(), true};
  return {{}, true};
}

}  // namespace jami_platform
