// The file container's write path on POSIX systems: permission bits, and a write that fails
// half-way (a full file system) leaving the earlier output and the input as they were.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/message.h"
#include "cipher/jami.h"
#include "cipher/texts.h"
#include "tests/cipher/helpers.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

unsigned mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// What encrypting `in` to `out` wrote to standard error, after checking that it failed.
std::string encrypt_failure(const std::string& in, const std::string& out) {
  const Captured r = capture([&] { return jami::encryptFile(in, out); });
  EXPECT_FALSE(r.ok);
  return r.err;
}

std::string write_failure(const std::string& path, int error) {
  return message(jami_text::cannot_write_output, {path, std::strerror(error)}) + "\n";
}

TEST(FilePosix, PermissionBits) {
  const TempDir d;
  const std::string in = d.path() + "/in", out = d.path() + "/out", fresh = d.path() + "/fresh";
  write_file(in, "text");
  write_file(out, "old");
  chmod(out.c_str(), 0640);
  ASSERT_TRUE(jami::encryptFile(in, out));
  EXPECT_EQ(mode_of(out), 0640u);
  const mode_t old_mask = umask(027);
  ASSERT_TRUE(jami::encryptFile(in, fresh));
  umask(old_mask);
  EXPECT_EQ(mode_of(fresh), 0640u);  // a new file: 0666 less the umask, as open(2) gives
}

TEST(FilePosix, RootKeepsTheOwnerOfAnExistingOutput) {
  if (geteuid() != 0) GTEST_SKIP() << "only root writes other users' files";
  const TempDir d;
  const std::string in = d.path() + "/in", out = d.path() + "/out";
  write_file(in, "text");
  write_file(out, "old");
  ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(jami::encryptFile(in, out));
  struct stat st {};
  stat(out.c_str(), &st);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST(FilePosix, DirectoryAsInputIsAReadError) {
  const TempDir d;
  EXPECT_EQ(encrypt_failure(d.path(), d.path() + "/out"),
            message(jami_text::cannot_read_input, {d.path(), std::strerror(EISDIR)}) + "\n");
  EXPECT_FALSE(jami::isEncryptedFileValid(d.path()));
  EXPECT_FALSE(fs::exists(d.path() + "/out"));
}

TEST(FilePosix, ReadOnlyOutputIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  const TempDir d;
  const std::string in = d.path() + "/in", out = d.path() + "/out";
  write_file(in, "text");
  write_file(out, "old");
  chmod(out.c_str(), 0444);
  EXPECT_EQ(encrypt_failure(in, out),
            message(jami_text::cannot_open_output, {out, std::strerror(EACCES)}) + "\n");
  EXPECT_EQ(read_file(out), "old");
}

TEST(FilePosix, FullFileSystemLeavesOutputAndInputIntact) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const TempDir d;
  const std::string full = d.path() + "/full";
  fs::create_directory(full);
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    const std::string& at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{full};

  const std::string big(200 * 1024, 'b'), medium(40 * 1024, 'm');
  const std::string in = d.path() + "/in", out = full + "/out", same = full + "/same";
  write_file(in, big);
  write_file(out, "earlier output");
  write_file(same, medium);

  EXPECT_EQ(encrypt_failure(in, out), write_failure(out, ENOSPC));
  EXPECT_EQ(read_file(out), "earlier output");
  EXPECT_EQ(read_file(in), big);

  // In and out the same file: the new file would need room beside the old one.
  EXPECT_EQ(encrypt_failure(same, same), write_failure(same, ENOSPC));
  EXPECT_EQ(read_file(same), medium);

  // Decrypting onto the full file system fails the same way.
  ASSERT_TRUE(jami::encryptFile(in, d.path() + "/sealed"));
  const Captured r = capture([&] { return jami::decryptFile(d.path() + "/sealed", out); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err, write_failure(out, ENOSPC));
  EXPECT_EQ(read_file(out), "earlier output");

  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(full)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"out", "same"}));  // no temporary file left
}

}  // namespace
