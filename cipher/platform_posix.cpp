// The cipher's system calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cipher/platform.h"

namespace jami_platform {
namespace {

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

Replaced replace_file(const std::string& path, std::string_view data) {
  Replaced r;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    r.reason = error_text(EISDIR);
    return r;
  }
  if (exists && ::access(path.c_str(), W_OK) != 0) {  // as opening it for writing would
    r.reason = error_text(errno);
    return r;
  }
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
  if (fd < 0) {
    r.reason = error_text(errno);
    return r;
  }
  r.opened = true;
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~current_umask());
  bool open = true;
  auto fail = [&] {
    r.reason = error_text(errno);
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    return r;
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
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  r.ok = true;
  return r;
}

void binary_mode(std::FILE*) {}

std::string error_text(int error) { return std::strerror(error); }

}  // namespace jami_platform
