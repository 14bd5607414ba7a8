// Preloaded into a program (LD_PRELOAD), makes the system look as though it had no unnamed
// files (O_TMPFILE fails as on BSD, macOS, NFS or vfat), so that the tests reach the path of
// named new files on Linux too.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using Openat = int (*)(int, const char*, int, ...);

int pass_on(const char* name, int dir, const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const auto real = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, name));
  return real(dir, path, flags, mode);
}

mode_t mode_of(int flags, va_list ap) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

}  // namespace

extern "C" int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return pass_on("openat", dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return pass_on("openat64", dir, path, flags, mode);
}
