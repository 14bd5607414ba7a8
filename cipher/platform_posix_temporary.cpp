// The cipher's POSIX layer: new files beside an output or in the temporary directory, their
// names, and the signal guard that removes a named one if the process is ended meanwhile.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform_posix.h"

namespace jami_platform::posix {
namespace {

// A new file's visible name is removed if SIGINT, SIGTERM or SIGHUP ends the process while it
// exists; then the signal takes its course. One name at a time (the container makes one file
// at a time), relative to its directory's descriptor.
char guarded_name[64];
volatile sig_atomic_t guarded_dir = -1;
volatile sig_atomic_t guarding = 0;
constexpr int guarded_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

extern "C" void remove_guarded(int sig) {
  if (guarding) ::unlinkat(guarded_dir, guarded_name, 0);
  for (int i = 0; i < 3; ++i)
    if (guarded_signals[i] == sig) ::sigaction(sig, &previous[i], nullptr);
  ::raise(sig);  // delivered once the handler returns
}

}  // namespace

std::string temporary_name() {
  static std::mt19937_64 rng{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = ".jami-000000000000";
  for (std::size_t i = 6; i < s.size(); ++i) s[i] = digits[rng() % 36];
  return s;
}

void guard(int dir, const std::string& name) {
  if (name.size() >= sizeof guarded_name) return;
  std::memcpy(guarded_name, name.c_str(), name.size() + 1);
  guarded_dir = dir;
  guarding = 1;
  struct sigaction sa {};
  sa.sa_handler = remove_guarded;
  sigemptyset(&sa.sa_mask);
  for (const int s : guarded_signals) sigaddset(&sa.sa_mask, s);
  for (int i = 0; i < 3; ++i) ::sigaction(guarded_signals[i], &sa, &previous[i]);
}

void unguard() {
  if (!guarding) return;
  const int e = errno;
  for (int i = 0; i < 3; ++i) ::sigaction(guarded_signals[i], &previous[i], nullptr);
  guarding = 0;
  errno = e;
}

int new_file(int dir, std::string& temp) {
#ifdef O_TMPFILE
  const int unnamed = retry_open_at(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name();
    guard(dir, name);
    const int fd =
        retry_open_at(dir, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      temp = name;
      return fd;
    }
    unguard();
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int open_directory(const std::string& path) {
  const int fd = retry_open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) return retry_open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
}

}  // namespace jami_platform::posix
