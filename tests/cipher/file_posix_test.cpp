// The file container on POSIX systems: the same bytes as the members at every size that
// matters, from a file and from a pipe; permission bits; and a write that fails (a full file
// system) leaving the earlier output and the input as they were.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "cipher/command.h"
#include "cipher/file_layout.h"
#include "cipher/jami.h"
#include "tests/cipher/helpers.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

unsigned mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

using jami_command::Failed;

// What failed encrypting `in` to `out`, and where: "open_output /path: errno".
std::string failure(const jami_command::Failure& f) {
  const char* kinds[] = {"none",         "open_input",      "read_input",
                         "empty_input",  "not_an_envelope", "open_output",
                         "write_output", "no_scratch",      "working"};
  return std::string(kinds[static_cast<int>(f.what)]) + " " + f.path + ": " +
         std::to_string(f.error.code);
}
std::string encrypt_failure(const std::string& in, const std::string& out) {
  return failure(jami_command::encrypt_file({in}, {out}));
}
std::string expected(const char* kind, const std::string& path, int error) {
  return std::string(kind) + " " + path + ": " + std::to_string(error);
}
std::string write_failure(const std::string& path, int error) {
  return expected("write_output", path, error);
}

// Runs `f` with standard input reading `data` from a pipe.
template <typename F>
auto with_piped_input(const std::string& data, F f) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < data.size();) {
      const ssize_t n = write(fds[1], data.data() + at, data.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(fds[1]);
  });
  const int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  const auto result = f();
  dup2(saved, STDIN_FILENO);
  close(saved);
  writer.join();
  return result;
}

// The file path against the in-memory members, byte for byte, at the sizes around a page, a
// huge page and the first guess for a pipe (whose area then grows), and one large enough that
// a second thread makes the pages ahead of the reads, from a file and from a pipe.
TEST(FilePosix, SameBytesAsTheMembersAtEverySize) {
  const TempDir d;
  constexpr std::size_t page = 4096, huge = std::size_t{2} << 20, guess = jami_detail::first_guess;
  constexpr std::size_t ahead = jami_detail::pages_ahead_from + jami_detail::pages_ahead + 5;
  std::mt19937 rng(11);
  for (const std::size_t n : {std::size_t{1}, page - 1, page, page + 1, huge - 1, huge, huge + 1,
                              guess - 7, guess - 6, guess - 5, guess + 1, ahead}) {
    const std::string text = random_text(n, rng), envelope = jami::encryptFiveTimes(text);
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (piped ? " bytes from a pipe" : " bytes from a file"));
      auto convert = [&](bool encrypt, const std::string& input) {
        fs::remove(d.at("out"));
        const jami_command::End out{d.at("out")};
        if (!piped) {
          write_file(d.at("in"), input);
          const jami_command::End in{d.at("in")};
          return encrypt ? jami_command::encrypt_file(in, out)
                         : jami_command::decrypt_file(in, out);
        }
        return with_piped_input(input, [&] {
          const jami_command::End in{"-", true};
          return encrypt ? jami_command::encrypt_file(in, out)
                         : jami_command::decrypt_file(in, out);
        });
      };
      ASSERT_FALSE(convert(true, text));
      EXPECT_EQ(first_difference(read_file(d.at("out")), envelope), "");
      ASSERT_FALSE(convert(false, envelope));
      EXPECT_EQ(first_difference(read_file(d.at("out")), text), "");
      const jami_command::End in{"-", true};
      EXPECT_TRUE(
          with_piped_input(envelope, [&] { return jami_command::is_encrypted_file_valid(in); }));
    }
  }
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
  EXPECT_EQ(encrypt_failure(d.path(), d.path() + "/out"), expected("read_input", d.path(), EISDIR));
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
  EXPECT_EQ(encrypt_failure(in, out), expected("open_output", out, EACCES));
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
  EXPECT_EQ(failure(jami_command::decrypt_file({d.path() + "/sealed"}, {out})),
            write_failure(out, ENOSPC));
  EXPECT_EQ(read_file(out), "earlier output");

  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(full)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"out", "same"}));  // no temporary file left
}

}  // namespace
