// The file container's system calls on POSIX systems. Linux gets the fast path (an unnamed
// new file, space reserved with fallocate, huge pages, mremap); other systems a named new
// file that signals remove, and the portable calls.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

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

#include "cipher/platform.h"

namespace jami_platform {
namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

SystemError last() { return SystemError::last(); }

int retry_open(const char* path, int flags, mode_t mode = 0, int at = AT_FDCWD) {
  int fd;
  do {
    fd = ::openat(at, path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `data`, from `offset` on when `offset` >= 0, else at the file's position.
// `progress` hears of every 64 MiB.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, off_t offset,
               Reporter progress = {}) {
  constexpr std::size_t step = std::size_t{64} << 20;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t len = size - done < step ? size - done : step;
    const ssize_t n = offset >= 0
                          ? ::pwrite(fd, data + done, len, offset + static_cast<off_t>(done))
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

// Reserves the bytes [from, to) of the file so that a full disk fails now and not as a
// SIGBUS in the mapping later. `grow`: the file's size becomes `to` as well.
SystemError reserve(int fd, std::size_t from, std::size_t to, bool grow) {
#ifdef __linux__
  const int r = ::fallocate(fd, grow ? 0 : FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                            static_cast<off_t>(to - from));
  if (r == 0) return {};
  if (errno != EOPNOTSUPP && errno != ENOSYS) return last();
#else
  if (const int e = ::posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(to - from));
      e == 0)
    return {};
  else if (e != EINVAL && e != EOPNOTSUPP)
    return {e};
#endif
  // A file system that can't reserve: the size alone, and a full disk shows in the flush.
  if (grow && ::ftruncate(fd, static_cast<off_t>(to)) != 0) return last();
  return {};
}

void advise(void* p, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // 2 MiB pages: a 4 KiB fault per page costs more than the passes themselves.
  ::madvise(p, size, MADV_HUGEPAGE);
#endif
  // The encrypting passes walk the area from front to back: when memory is short, pages read
  // ahead and dropped once passed serve them better than the least recently used.
  ::posix_madvise(p, size, POSIX_MADV_SEQUENTIAL);
}

#ifdef __linux__
// Room for `size` bytes of mapping starting on a 2 MiB boundary (reserved, inaccessible), or
// null.
void* huge_aligned(std::size_t size) {
  constexpr std::size_t huge = std::size_t{2} << 20;
  void* p =
      ::mmap(nullptr, size + huge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + huge - 1) & ~(std::uintptr_t{huge} - 1);
  if (aligned != start) ::munmap(p, aligned - start);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = start + size + huge, used = (aligned + size + page - 1) & ~(page - 1);
  if (end > used) ::munmap(reinterpret_cast<void*>(used), end - used);
  return reinterpret_cast<void*>(aligned);
}
#endif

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

// A name for a new file of ours beside the output: hidden, and of a fixed length whatever the
// output's name, so that it fits wherever the output's name fits (it is made relative to the
// directory, so the directory's path adds nothing to it).
std::string temporary_name() {
  static std::mt19937_64 rng{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = ".jami-000000000000";
  for (std::size_t i = 6; i < s.size(); ++i) s[i] = digits[rng() % 36];
  return s;
}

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

// Guards `name` in `dir` from before it is made: a signal between making it and guarding it
// would leave it behind.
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

Examined examine(const std::string& path) {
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
      break;
    }
    if (S_ISLNK(st.st_mode)) {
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
      continue;
    }
    e.file = p;
    e.exists = true;
    e.st = st;
    break;
  }
  // A link the kernel resolves differently (one of /proc's, or a race): write through it.
  if (e.file != path) {
    struct stat followed {};
    const bool found = ::stat(path.c_str(), &followed) == 0;
    if (found != e.exists ||
        (found && (followed.st_dev != e.st.st_dev || followed.st_ino != e.st.st_ino))) {
      e.how = Examined::in_place;
      return e;
    }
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

// A new file in the directory `dir` that has no name, or (where the system can't do that) a
// named one, guarded, whose name goes to `temp`. -1 with errno on failure.
int new_file(int dir, std::string& temp) {
#ifdef O_TMPFILE
  const int unnamed = retry_open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600, dir);
  if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return unnamed;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name();
    guard(dir, name);
    const int fd =
        retry_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600, dir);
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

// A directory's descriptor for making names in it: open for reading, so that it can be
// flushed, or where reading is not allowed, for naming alone. -1 with errno on failure.
int open_directory(const std::string& path) {
  const int fd = retry_open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) return retry_open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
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

const char line_end[] = "\n";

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

WorkArea::~WorkArea() {
  release();
  if (file_ >= 0) ::close(fd_of(file_));
  if (!temp_.empty()) {
    ::unlinkat(fd_of(dir_handle_), temp_.c_str(), 0);
    unguard();
  }
  if (dir_handle_ >= 0) ::close(fd_of(dir_handle_));
}

void WorkArea::release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

// Maps `size` bytes: of the file when there is one (reserved first), else anonymous memory.
Outcome WorkArea::map(std::size_t size) {
  if (size == 0) size = 1;
  if (file_ >= 0) {
    if (const SystemError e = reserve(fd_of(file_), 0, size, true)) return {e, output_file_};
  }
  int flags = file_ >= 0 ? MAP_SHARED : MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef __linux__
  void* at = huge_aligned(size);
  if (at != nullptr) flags |= MAP_FIXED;
#else
  void* at = nullptr;
#endif
  void* p = ::mmap(at, size, PROT_READ | PROT_WRITE, flags, fd_of(file_), 0);
  if (p == MAP_FAILED) return {last(), false};  // memory, not the output
  advise(p, size);
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = size;
  return {};
}

// An unnamed file in the system's temporary directory, else memory.
Outcome WorkArea::scratch(std::size_t size) {
  const char* tmp = ::getenv("TMPDIR");
  const int dir = open_directory(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  std::string named;
  const int fd = dir >= 0 ? new_file(dir, named) : -1;
  if (!named.empty()) {  // never delivered: no name needed
    ::unlinkat(dir, named.c_str(), 0);
    unguard();
  }
  if (dir >= 0) ::close(dir);
  if (fd >= 0) {
    file_ = fd;
    if (!map(size).error) return {};
    ::close(fd);  // the temporary directory is full: memory, then
    file_ = -1;
  }
  return map(size);
}

SystemError WorkArea::open_scratch(std::size_t size) { return scratch(size).error; }

Outcome WorkArea::open_for_output(const std::string& path, bool standard, std::size_t size) {
  path_ = path;
  if (standard) {
    kind_ = Kind::descriptor;
    descriptor_ = STDOUT_FILENO;
    return scratch(size);
  }
  const Examined e = examine(path);
  switch (e.how) {
    case Examined::descriptor:
      kind_ = Kind::descriptor;
      descriptor_ = e.fd;
      return scratch(size);
    case Examined::in_place:
      kind_ = Kind::in_place;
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
  const int fd = dir >= 0 ? new_file(dir, temp_) : -1;
  if (fd < 0) {
    const SystemError error = last();
    if (e.exists && no_access(error.code)) {  // a directory we may not write: in place
      kind_ = Kind::in_place;
    } else {
      kind_ = Kind::refused;
      refused_ = error;
    }
    return scratch(size);
  }
  file_ = fd;
  if (e.exists ? !carry_over(fd, e.file, e.st) : ::fchmod(fd, 0666 & ~current_umask()) != 0) {
    // Replacing would lose the owner or something else of the old file: in place.
    ::close(fd);
    file_ = -1;
    if (!temp_.empty()) {
      ::unlinkat(dir, temp_.c_str(), 0);
      unguard();
      temp_.clear();
    }
    kind_ = Kind::in_place;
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

Outcome WorkArea::grow(std::size_t size) {
  if (size <= capacity_) return {};
  if (file_ >= 0) {
    if (const SystemError e = reserve(fd_of(file_), capacity_, size, true))
      return {e, output_file_};
  }
#ifdef __linux__
  // Moved (page tables, not bytes) to an address on a 2 MiB boundary, which file offsets 0
  // mod 2 MiB need for huge pages.
  void* at = huge_aligned(size);
  void* p = at == nullptr ? MAP_FAILED
                          : ::mremap(data_, capacity_, size, MREMAP_MAYMOVE | MREMAP_FIXED, at);
  if (p == MAP_FAILED) {
    const SystemError e = last();
    if (at != nullptr) ::munmap(at, size);
    return {e, false};  // memory, not the output
  }
  advise(p, size);
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = size;
  return {};
#else
  if (file_ >= 0) {  // the bytes are in the file: map it anew
    release();
    return map(size);
  }
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return {last(), false};
  std::memcpy(p, data_, capacity_);
  release();
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = size;
  return {};
#endif
}

void WorkArea::give_back_old(Handle input) const {
  if (old_.empty()) return;
  const int fd = retry_open(old_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                            0, fd_of(dir_handle_));
  if (fd < 0) return;
  struct stat st {};
  struct stat in {};
  const bool same = ::fstat(fd, &st) == 0 && st.st_dev == old_dev_ && st.st_ino == old_ino_;
  const bool is_input =
      ::fstat(fd_of(input), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
  if (same && !is_input && cache_is_clean(fd)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

#ifdef MADV_POPULATE_WRITE
const bool makes_pages_ahead = true;
#else
const bool makes_pages_ahead = false;
#endif

void WorkArea::ready(std::size_t from, std::size_t size) const {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t start = from & ~(page - 1);
  if (size != 0 && from + size <= capacity_)
    ::madvise(data_ + start, from + size - start, MADV_POPULATE_WRITE);  // a hint: errors ignored
#else
  (void)from;
  (void)size;
#endif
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
    case Kind::in_place: {
      int fd = retry_open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0 && errno == ENXIO) fd = connect_to(path_);
      if (fd < 0) return {last(), false};
      struct stat st {};
      const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      SystemError e;
      if (regular) {
        // Nothing is touched unless all of it fits.
        if (!(e = reserve(fd, 0, size, false)) && !write_all(fd, data_, size, 0, progress))
          e = last();
        if (!e && ::ftruncate(fd, static_cast<off_t>(size)) != 0) e = last();
        if (!e && ::fsync(fd) != 0) e = last();
      } else if (!write_all(fd, data_, size, -1, progress)) {
        e = last();
      }
      if (::close(fd) != 0 && !e && errno != EINTR) e = last();
      return {e, true};
    }
    case Kind::replace:
      break;
  }
  const int fd = fd_of(file_);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return {last(), true};
  if (const SystemError e = flush(fd, size, progress)) return {e, true};
  release();
  const int dir = fd_of(dir_handle_);
  if (temp_.empty()) {
    // Give the unnamed file a name beside the output, then move it over the output.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
      const std::string name = temporary_name();
      guard(dir, name);
      if (::linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_ = name;
      } else {
        const SystemError e = last();
        unguard();
        if (e.code != EEXIST) return {e, true};
      }
    }
    if (temp_.empty()) return {{EEXIST}, true};
  }
  if (::renameat(dir, temp_.c_str(), dir, base_.c_str()) != 0) return {last(), true};
  temp_.clear();
  unguard();
  // The rename reaches the disk with the directory; not every file system can sync a
  // directory (nor a directory open for naming alone), and the new content is in place
  // either way.
  ::fsync(dir);
  kind_ = Kind::none;
  return {{}, true};
}

}  // namespace jami_platform
