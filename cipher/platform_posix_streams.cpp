// The cipher's POSIX layer: inputs and the standard streams, and the calls that every part of
// the layer makes (opening again after a signal, writing all of a buffer).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cipher_platform.h"
#include "platform_posix.h"

namespace jami_platform {
namespace posix {

int retry_open(const char* path, int flags, unsigned mode) {
  return retry_open_at(AT_FDCWD, path, flags, mode);
}

int retry_open_at(int dir, const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::openat(dir, path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset,
               Reporter progress) {
  constexpr std::size_t step = std::size_t{64} << 20;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t len = size - done < step ? size - done : step;
    const ssize_t n = offset >= 0
                          ? ::pwrite(fd, data + done, len,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)))
                          : ::write(fd, data + done, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // a device that takes nothing would loop for ever
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
    progress(done);
  }
  return true;
}

}  // namespace posix

using namespace posix;

namespace {

// Asks a pipe we read from for a 1 MiB buffer: its writer then runs ahead by that much and we
// are woken a sixteenth as often. Left as it is when the system refuses.
void widen_pipe(int fd) {
#ifdef F_SETPIPE_SZ
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < (1 << 20))
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
  (void)fd;
#endif
}

}  // namespace

const char line_end[] = "\n";

SystemError no_such_path() { return {ENOENT}; }

SystemError open_for_reading(const std::string& path, Handle& handle) {
  const int fd = retry_open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last();
  widen_pipe(fd);
  handle = fd;
  return {};
}

void close(Handle handle) { ::close(fd_of(handle)); }

Handle standard_input() {
  widen_pipe(STDIN_FILENO);
  return STDIN_FILENO;
}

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
      error = last();
      return 0;
    }
  }
}

Outcome write_standard_output(std::string_view data) {
  if (!write_all(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                 -1))
    return {last(), true};
  return {{}, true};
}

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace jami_platform
