// The cipher's POSIX layer: the working area, a mapping of the output's new file, of a
// temporary file or of memory, on 2 MiB pages where Linux has them, grown in place with
// mremap; and the space of a file reserved ahead of the writes into it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cipher_platform.h"
#include "platform_posix.h"

namespace jami_platform {
namespace posix {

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

}  // namespace posix

using namespace posix;

namespace {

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

}  // namespace

WorkArea::~WorkArea() {
  release();
  if (file_ >= 0) ::close(fd_of(file_));
  if (!temp_.empty()) {
    ::unlinkat(fd_of(dir_handle_), temp_.c_str(), 0);
    unguard(guard_id_);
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

namespace {

// An unnamed file in the directory `path`, or -1 with errno.
int unnamed_file_in(const std::string& path) {
  const int dir = open_directory(path);
  if (dir < 0) return -1;
  std::string named;
  int guard_id = -1;
  const int fd = new_file(dir, named, guard_id, false);
  const int e = errno;
  if (!named.empty()) {  // never delivered: no name needed
    ::unlinkat(dir, named.c_str(), 0);
    unguard(guard_id);
  }
  ::close(dir);
  errno = e;
  return fd;
}

}  // namespace

// An unnamed file in the system's temporary directory, else beside the output (when there is
// one), else memory up to memory_share.
Outcome WorkArea::scratch(std::size_t size) {
  const char* tmp = ::getenv("TMPDIR");
  std::string places[2] = {tmp != nullptr && *tmp != '\0' ? tmp : "/tmp"};
  places[1] = beside_;
  for (const std::string& place : places) {
    if (place.empty()) continue;
    const int fd = unnamed_file_in(place);
    if (fd < 0) {
      scratch_error_ = last();
      scratch_dir_ = place;
      continue;
    }
    file_ = fd;
    const Outcome o = map(size);
    if (!o.error) return {};
    ::close(fd);  // that directory is full: the next one
    file_ = -1;
    scratch_error_ = o.error;
    scratch_dir_ = place;
  }
  if (size > memory_share) return memory_beyond_share();
  return map(size);
}

Outcome WorkArea::open_scratch(std::size_t size) { return scratch(size); }

Outcome WorkArea::grow(std::size_t size) {
  if (size <= capacity_) return {};
  if (file_ < 0 && size > memory_share) return memory_beyond_share();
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

}  // namespace jami_platform
