// The jami command's system calls on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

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

void take_user_locale() {
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
}

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

constexpr int stopping[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[3];
bool taken[3];

extern "C" void end_line(int sig) {
  const int e = errno;
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "\n", 1);
  for (int i = 0; i < 3; ++i)
    if (stopping[i] == sig) ::sigaction(sig, &before[i], nullptr);
  ::raise(sig);  // delivered once the handler returns
  errno = e;
}

}  // namespace

void end_line_when_stopped(bool on) {
  if (on) {
    struct sigaction sa {};
    sa.sa_handler = end_line;
    sigemptyset(&sa.sa_mask);
    for (const int s : stopping) sigaddset(&sa.sa_mask, s);
    for (int i = 0; i < 3; ++i) {
      ::sigaction(stopping[i], nullptr, &before[i]);
      taken[i] = (before[i].sa_flags & SA_SIGINFO) != 0 || before[i].sa_handler != SIG_IGN;
      if (taken[i]) ::sigaction(stopping[i], &sa, nullptr);
    }
  } else {
    for (int i = 0; i < 3; ++i)
      if (taken[i]) ::sigaction(stopping[i], &before[i], nullptr);
    for (bool& t : taken) t = false;
  }
}

}  // namespace cli_platform
