// A file system with the latency of a network share, to measure what --jobs buys: it passes
// every call through to a directory on the local disk and sleeps a fixed time in mkdir, create,
// getattr, open, write and rename, as a round trip to a server would cost. libfuse3,
// multi-threaded: calls from several threads wait side by side, as they do on a real share.
//
// Usage: latency_fs BACKING MICROSECONDS MOUNTPOINT [FUSE OPTIONS]
//   e.g. latency_fs /tmp/backing 1000 /tmp/mnt -f -o max_threads=64
// (without max_threads libfuse runs at most 10 workers, which would cap the speed-up).
// SIGUSR1 makes it stall as a share whose server is gone: every call waits until SIGUSR2.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

int backing = -1;  // the directory passed through to
std::chrono::microseconds delay{0};
volatile std::sig_atomic_t held = 0;  // stalled: calls wait until it is cleared

void wait_round_trip() {
  std::this_thread::sleep_for(delay);
  while (held != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// FUSE paths start with '/'; the backing directory's descriptor takes them relative.
std::string relative(const char* path) {
  while (*path == '/') ++path;
  return *path ? std::string(path) : std::string(".");
}

int result(int r) { return r < 0 ? -errno : r; }

int op_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  wait_round_trip();
  if (fi != nullptr) return result(fstat(static_cast<int>(fi->fh), st));
  return result(fstatat(backing, relative(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int op_mkdir(const char* path, mode_t mode) {
  wait_round_trip();
  return result(mkdirat(backing, relative(path).c_str(), mode));
}

int op_create(const char* path, mode_t mode, fuse_file_info* fi) {
  wait_round_trip();
  const int fd = openat(backing, relative(path).c_str(), fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int op_open(const char* path, fuse_file_info* fi) {
  wait_round_trip();
  const int fd = openat(backing, relative(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int op_write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  wait_round_trip();
  const ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int op_read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = pread(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int op_release(const char*, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

int op_truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (fi != nullptr) return result(ftruncate(static_cast<int>(fi->fh), size));
  const int fd = openat(backing, relative(path).c_str(), O_WRONLY);
  if (fd < 0) return -errno;
  const int r = result(ftruncate(fd, size));
  close(fd);
  return r;
}

int op_unlink(const char* path) { return result(unlinkat(backing, relative(path).c_str(), 0)); }

// A round trip too, as a server's rename is; the caller's flags (RENAME_NOREPLACE) kept.
int op_rename(const char* from, const char* to, unsigned int flags) {
  wait_round_trip();
  return result(renameat2(backing, relative(from).c_str(), backing, relative(to).c_str(), flags));
}

int op_rmdir(const char* path) {
  return result(unlinkat(backing, relative(path).c_str(), AT_REMOVEDIR));
}

int op_chmod(const char* path, mode_t mode, fuse_file_info*) {
  return result(fchmodat(backing, relative(path).c_str(), mode, 0));
}

int op_utimens(const char* path, const timespec tv[2], fuse_file_info*) {
  return result(utimensat(backing, relative(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int op_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
  const int fd = openat(backing, relative(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return -errno;
  }
  while (const dirent* e = readdir(d)) fill(buf, e->d_name, nullptr, 0, fuse_fill_dir_flags{});
  closedir(d);
  return 0;
}

int op_statfs(const char*, struct statvfs* s) { return result(fstatvfs(backing, s)); }

int op_access(const char* path, int mask) {
  return result(faccessat(backing, relative(path).c_str(), mask, 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: latency_fs BACKING MICROSECONDS MOUNTPOINT [FUSE OPTIONS]\n");
    return 2;
  }
  backing = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (backing < 0) {
    std::perror(argv[1]);
    return 1;
  }
  delay = std::chrono::microseconds(std::strtoll(argv[2], nullptr, 10));
  std::signal(SIGUSR1, [](int) { held = 1; });
  std::signal(SIGUSR2, [](int) { held = 0; });
  fuse_operations ops{};
  ops.getattr = op_getattr;
  ops.mkdir = op_mkdir;
  ops.create = op_create;
  ops.open = op_open;
  ops.write = op_write;
  ops.read = op_read;
  ops.release = op_release;
  ops.truncate = op_truncate;
  ops.unlink = op_unlink;
  ops.rmdir = op_rmdir;
  ops.rename = op_rename;
  ops.chmod = op_chmod;
  ops.utimens = op_utimens;
  ops.readdir = op_readdir;
  ops.statfs = op_statfs;
  ops.access = op_access;
  // libfuse sees the program name, the mount point and the options after it.
  std::vector<char*> args{argv[0]};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
