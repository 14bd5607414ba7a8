// The jami command's system calls on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli_platform.h"

namespace cli_platform {

const char line_end[] = "\n";

// A descriptor 0, 1 or 2 that is closed gets a placeholder that takes no reading and no
// writing, so that the lowest free number the system hands out is never a standard stream's,
// and a use of the stream fails as on a closed one: an O_PATH descriptor answers both with
// EBADF. Where there is no O_PATH, a directory open for reading refuses writes with EBADF and
// reads with EISDIR.
void hold_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
#ifdef O_PATH
    const int placeholder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    const int placeholder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    // Opened on the lowest free number, which is `fd` itself; anywhere else it is moved.
    if (placeholder > fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

}  // namespace cli_platform
