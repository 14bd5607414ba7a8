// The cipher's POSIX layer: new files beside an output or in the temporary directory, their
// names, the signal guard that removes a named one if the process is ended meanwhile, and the
// stopping signals held off while an output is written in place.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

#include "platform_posix.h"

namespace jami_platform::posix {
namespace {

// A new file's visible name is removed if SIGINT, SIGTERM or SIGHUP ends the process while it
// exists; then the signal takes its course. Threads may each have files of their own, so the
// names sit in a table, and the handler is installed while any is guarded: by the first
// guard, and the previous dispositions put back by the last unguard. A signal the process was
// told to ignore (nohup, a background job's SIGINT) stays ignored: it ends nothing, so there
// is nothing to remove.
constexpr int guarded_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int signal_count = 3;
constexpr int slot_count = 64;

struct Slot {
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t dir = -1;
  char name[64] = {};
};
Slot slots[slot_count];

std::mutex table_mutex;  // guard and unguard; the handler only reads the table
int guards = 0;
struct sigaction previous[signal_count];
bool handled[signal_count];

extern "C" void remove_guarded(int sig) {
  const int e = errno;
  for (const Slot& s : slots)
    if (s.used) ::unlinkat(s.dir, s.name, 0);
  for (int i = 0; i < signal_count; ++i)
    if (guarded_signals[i] == sig) ::sigaction(sig, &previous[i], nullptr);
  ::raise(sig);  // delivered once the handler returns
  errno = e;
}

void install() {
  struct sigaction sa {};
  sa.sa_handler = remove_guarded;
  sigemptyset(&sa.sa_mask);
  for (const int s : guarded_signals) sigaddset(&sa.sa_mask, s);
  for (int i = 0; i < signal_count; ++i) {
    ::sigaction(guarded_signals[i], nullptr, &previous[i]);
    handled[i] = (previous[i].sa_flags & SA_SIGINFO) != 0 || previous[i].sa_handler != SIG_IGN;
    if (handled[i]) ::sigaction(guarded_signals[i], &sa, nullptr);
  }
}

void uninstall() {
  for (int i = 0; i < signal_count; ++i)
    if (handled[i]) ::sigaction(guarded_signals[i], &previous[i], nullptr);
}

std::mutex name_mutex;  // the generator is shared by every thread

// Whether the unnamed file `fd` can be reached through /proc to be given a name.
bool reachable_through_proc(int fd) {
  struct stat by_path {};
  struct stat by_fd {};
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::stat(proc.c_str(), &by_path) == 0 && ::fstat(fd, &by_fd) == 0 &&
         by_path.st_dev == by_fd.st_dev && by_path.st_ino == by_fd.st_ino;
}

}  // namespace

std::string temporary_name() {
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = ".jami-000000000000";
  const std::lock_guard<std::mutex> lock(name_mutex);
  static std::mt19937_64 rng{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  for (std::size_t i = 6; i < s.size(); ++i) s[i] = digits[rng() % 36];
  return s;
}

int guard(int dir, const std::string& name) {
  if (name.size() >= sizeof slots[0].name) return -1;
  const int e = errno;
  const std::lock_guard<std::mutex> lock(table_mutex);
  int id = -1;
  for (int i = 0; i < slot_count && id < 0; ++i)
    if (!slots[i].used) id = i;
  if (id >= 0) {
    std::memcpy(slots[id].name, name.c_str(), name.size() + 1);
    slots[id].dir = dir;
    slots[id].used = 1;  // complete before the handler may look at it
    if (guards++ == 0) install();
  }
  errno = e;
  return id;
}

void unguard(int& id) {
  if (id < 0) return;
  const int e = errno;
  {
    const std::lock_guard<std::mutex> lock(table_mutex);
    slots[id].used = 0;
    if (--guards == 0) uninstall();
  }
  id = -1;
  errno = e;
}

bool name_unnamed(int fd, int dir, const std::string& name) {
#ifdef AT_EMPTY_PATH
  // Needs no /proc, but the system may keep it to privileged callers.
  if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

int new_file(int dir, std::string& temp, int& guard_id, bool named_later) {
#ifdef O_TMPFILE
  const int unnamed = retry_open_at(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    if (!named_later || reachable_through_proc(unnamed)) return unnamed;
    // No /proc (a chroot, a small container): named now, if the system lets us, or else a
    // named file from the start; either way the guard has it.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = temporary_name();
      guard_id = guard(dir, name);
      if (name_unnamed(unnamed, dir, name)) {
        temp = name;
        return unnamed;
      }
      const int e = errno;
      unguard(guard_id);
      if (e != EEXIST) break;
    }
    ::close(unnamed);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
#else
  (void)named_later;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name();
    guard_id = guard(dir, name);
    const int fd =
        retry_open_at(dir, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      temp = name;
      return fd;
    }
    unguard(guard_id);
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

namespace {
thread_local sigset_t before_holding;
}

void hold_stopping_signals() {
  sigset_t stopping;
  sigemptyset(&stopping);
  for (const int s : guarded_signals) sigaddset(&stopping, s);
  ::pthread_sigmask(SIG_BLOCK, &stopping, &before_holding);
}

void release_stopping_signals() { ::pthread_sigmask(SIG_SETMASK, &before_holding, nullptr); }

}  // namespace jami_platform::posix
