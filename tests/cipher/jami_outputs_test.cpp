// The jami command on POSIX systems, run as a child process: what every kind of output holds
// afterwards (nothing special is ever replaced by a file), what signals leave behind (nothing),
// and running out of memory (a failure, never an abort).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "cipher/jami.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Built with AddressSanitizer (gcc says so with a macro, clang with a feature), whose runtime
// needs room for its shadow memory and reads /proc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool with_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool with_address_sanitizer = true;
#else
constexpr bool with_address_sanitizer = false;
#endif
#else
constexpr bool with_address_sanitizer = false;
#endif

std::string jami_path, no_tmpfile_path;
constexpr uid_t nobody = 65534;

struct Child {
  std::vector<std::string> args;
  std::string dir;
  int in = -1, out = -1;          // standard input and output; /dev/null-like files of ours if -1
  bool in_closed = false;         // started without a standard input
  bool as_nobody = false;         // setuid to nobody first (the test runs as root)
  rlim_t address_space = 0;       // a limit on the child's memory, when not 0
  std::vector<int> ignored = {};  // signals the child starts with set to be ignored
  bool no_tmpfile = false;        // the system seems to have no unnamed files (the preload)
  std::vector<std::pair<std::string, std::string>> env = {};  // set ("" unsets)
  int namespaces = 0;        // unshare(2) these first, and hide /proc under a tmpfs
  std::string program = {};  // another program than jami
};

// In a new mount namespace (and user namespace, when asked), /proc covered by an empty tmpfs:
// false when the system does not allow it.
bool hide_proc(int namespaces) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(namespaces) != 0) return false;
  if (namespaces & CLONE_NEWUSER) {
    write_file("/proc/self/setgroups", "deny");
    write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") == 0;
}

// Starts jami as `c` says; its standard error goes to `err`.
pid_t start(const Child& c, const std::string& err) {
  const std::string empty = err + ".in", sink = err + ".out";
  write_file(empty, "");
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fds[3] = {c.in >= 0 ? c.in : open(empty.c_str(), O_RDONLY),
                      c.out >= 0 ? c.out : open(sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                      open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)};
  for (int i = 0; i < 3; ++i) dup2(fds[i], i);
  if (c.in_closed) close(0);
  if (c.address_space != 0) {
    const rlimit limit{c.address_space, c.address_space};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (c.as_nobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
    _exit(125);
  for (const int sig : c.ignored) signal(sig, SIG_IGN);
  if (c.no_tmpfile) {
    setenv("LD_PRELOAD", no_tmpfile_path.c_str(), 1);
    // A sanitizer build wants its runtime first; the preload is plain code and may come first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  }
  for (const auto& [name, value] : c.env)
    value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  if (c.namespaces != 0 && !hide_proc(c.namespaces)) _exit(124);
  if (chdir(c.dir.c_str()) != 0) _exit(126);
  std::vector<char*> argv{
      const_cast<char*>(c.program.empty() ? jami_path.c_str() : c.program.c_str())};
  for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// The exit status, or 128 + the signal.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Ran {
  int status;
  std::string err;
};

Ran run(const Child& c) {
  const TempDir io;
  const std::string err = io.path() + "/err";
  const int status = wait_for(start(c, err));
  return {status, read_file(err)};
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The names in `dir`, sorted (symbolic links as names, never followed).
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string link_of(const std::string& path) {
  std::error_code e;
  return fs::read_symlink(path, e).string();
}

// Reads all that comes through a FIFO or a socket meanwhile, on a thread of its own.
class Reader {
 public:
  explicit Reader(std::function<int()> open)
      : thread_([this, open] {
          const int fd = open();
          char buffer[65536];
          for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            got_.append(buffer, static_cast<std::size_t>(n));
          if (fd >= 0) close(fd);
        }) {}
  std::string take() {
    thread_.join();
    return got_;
  }

 private:
  std::string got_;
  std::thread thread_;
};

const std::string plain = std::string("plain bytes\r\n\x00\x1A", 15);
const std::string sealed = jami::encryptFiveTimes(plain);

// One row per kind of output: how it is made, as whom jami runs, and what must hold after
// `jami encrypt in OUT`. Each row gets a fresh directory holding "in" (the plain bytes).
TEST(JamiOutputs, EveryKindOfOutput) {
  const bool root = geteuid() == 0;
  struct Row {
    const char* what;
    bool needs_root;
    bool as_nobody;
    // Makes the output below `d`, answers the path to give jami (relative to `d`).
    std::function<std::string(const std::string& d, Child&)> make;
    // Checks `d` afterwards.
    std::function<void(const std::string& d)> check;
    const char* creates = nullptr;  // the one new name in `d` afterwards
  };
  std::unique_ptr<Reader> reader;
  struct stat before {};
  const Row rows[] = {
      {"regular file", false, false,
       [&](const std::string& d, Child&) {
         write_file(d + "/out", "old");
         chmod((d + "/out").c_str(), 0640);
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(read_file(d + "/out"), sealed);
         EXPECT_EQ(stat_of(d + "/out").st_mode, S_IFREG | 0640u);
       }},
      {"new file", false, false, [&](const std::string&, Child&) { return std::string("out"); },
       [&](const std::string& d) { EXPECT_EQ(read_file(d + "/out"), sealed); }, "out"},
      {"symbolic link to a file", false, false,
       [&](const std::string& d, Child&) {
         fs::create_directory(d + "/sub");
         write_file(d + "/sub/target", "old");
         fs::create_symlink("sub/target", d + "/out");
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(link_of(d + "/out"), "sub/target");
         EXPECT_EQ(read_file(d + "/sub/target"), sealed);
       }},
      {"symbolic link to a missing file", false, false,
       [&](const std::string& d, Child&) {
         fs::create_symlink("target", d + "/out");
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(link_of(d + "/out"), "target");
         EXPECT_EQ(read_file(d + "/target"), sealed);
       },
       "target"},
      {"FIFO", false, false,
       [&](const std::string& d, Child&) {
         mkfifo((d + "/out").c_str(), 0600);
         const std::string path = d + "/out";
         reader = std::make_unique<Reader>([path] { return open(path.c_str(), O_RDONLY); });
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(reader->take(), sealed);
         EXPECT_TRUE(S_ISFIFO(stat_of(d + "/out").st_mode));
       }},
      {"socket", false, false,
       [&](const std::string& d, Child&) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strcpy(addr.sun_path, (d + "/out").c_str());
         EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         listen(s, 1);
         reader = std::make_unique<Reader>([s] {
           const int c = accept(s, nullptr, nullptr);
           close(s);
           return c;
         });
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(reader->take(), sealed);
         EXPECT_TRUE(S_ISSOCK(stat_of(d + "/out").st_mode));
       }},
      {"character device of our own", true, false,
       [&](const std::string& d, Child&) {
         EXPECT_EQ(mknod((d + "/out").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // discards
         return std::string("out");
       },
       [&](const std::string& d) {
         const struct stat st = stat_of(d + "/out");
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         EXPECT_EQ(st.st_rdev, makedev(1, 3));
       }},
      {"link to our own standard output", false, false,
       [&](const std::string& d, Child& c) {
         write_file(d + "/captured", "");
         c.out = open((d + "/captured").c_str(), O_WRONLY);
         fs::create_symlink("/proc/self/fd/1", d + "/out");
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(link_of(d + "/out"), "/proc/self/fd/1");
         EXPECT_EQ(read_file(d + "/captured"), sealed);
       }},
      {"hard link", false, false,
       [&](const std::string& d, Child&) {
         write_file(d + "/out", "old");
         fs::create_hard_link(d + "/out", d + "/other name");
         before = stat_of(d + "/out");
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(stat_of(d + "/out").st_ino, before.st_ino);
         EXPECT_EQ(stat_of(d + "/out").st_nlink, 2u);
         EXPECT_EQ(read_file(d + "/other name"), sealed);
       }},
      {"another user's file", true, true,
       [&](const std::string& d, Child&) {
         chmod(d.c_str(), 0777);
         write_file(d + "/out", "old");
         chmod((d + "/out").c_str(), 0666);  // root's, and anyone may write it
         before = stat_of(d + "/out");
         return std::string("out");
       },
       [&](const std::string& d) {
         const struct stat st = stat_of(d + "/out");
         EXPECT_EQ(st.st_ino, before.st_ino);
         EXPECT_EQ(st.st_uid, 0u);
         EXPECT_EQ(read_file(d + "/out"), sealed);
       }},
      {"writable file in a read-only directory", true, true,
       [&](const std::string& d, Child&) {
         write_file(d + "/out", "old");
         chown((d + "/out").c_str(), nobody, nobody);
         chmod(d.c_str(), 0755);  // root's: nobody may not make a file here
         return std::string("out");
       },
       [&](const std::string& d) {
         EXPECT_EQ(stat_of(d + "/out").st_uid, nobody);
         EXPECT_EQ(read_file(d + "/out"), sealed);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needs_root && !root) {
      std::cout << "[ SKIPPED  ] " << row.what << ": needs root\n";
      continue;
    }
    const TempDir top(true);  // nobody passes through to the row's directory
    const std::string d = top.path() + "/d";
    fs::create_directory(d);
    write_file(d + "/in", plain);
    chmod((d + "/in").c_str(), 0644);
    Child c{{"encrypt", "in"}, d};
    c.as_nobody = row.as_nobody;
    c.args.push_back(row.make(d, c));
    std::vector<std::string> expected = names_in(d);
    if (row.creates != nullptr) expected.push_back(row.creates);
    std::sort(expected.begin(), expected.end());
    const Ran r = run(c);
    if (c.out >= 0) close(c.out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    row.check(d);
    EXPECT_EQ(names_in(d), expected);  // nothing left behind
    reader.reset();
  }
}

// A standard stream that the program was started without is never taken by a file it opens:
// reading a closed standard input fails as on a closed descriptor, never from the output's
// directory or new file in its place.
TEST(JamiOutputs, ClosedStandardInput) {
  const TempDir d;
  Child c{{"encrypt", "-", "out"}, d.path()};
  c.in_closed = true;
  const Ran r = run(c);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "无法读取输入文件: -: " + std::string(std::strerror(EBADF)) + "\n");
  EXPECT_TRUE(names_in(d.path()).empty());
}

// Whether a file of jami's being made in `dir` is open in `pid` (an unnamed one shows as
// "dir/#inode (deleted)").
bool working_in(pid_t pid, const std::string& dir) {
  std::error_code e;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
    const std::string target = fs::read_symlink(fd.path(), e).string();
    if (target.starts_with(dir + "/") && !target.ends_with("/in")) return true;
  }
  return false;
}

// A signal in the middle of an encryption (the input still arriving through a pipe) leaves
// the earlier output as it was and no file behind.
TEST(JamiOutputs, SignalsLeaveNothingBehind) {
  for (const int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const TempDir d, io;
    write_file(d.at("out"), "earlier output");
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    Child c{{"encrypt", "-", "out"}, d.path()};
    c.in = pipe_fds[0];
    const pid_t pid = start(c, io.at("err"));
    close(pipe_fds[0]);
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(write(pipe_fds[1], chunk.data(), chunk.size()), ssize_t{1} << 20);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!working_in(pid, d.path()) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, sig);
    EXPECT_EQ(wait_for(pid), 128 + sig);
    close(pipe_fds[1]);
    EXPECT_EQ(read_file(d.at("out")), "earlier output");
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"out"});
  }
}

// A signal the program was started with set to be ignored (nohup, trap "" HUP, a background
// job's SIGINT) stays ignored while a new file of jami's exists, unnamed or named: the work is
// done and the output whole.
TEST(JamiOutputs, IgnoredSignalsStayIgnored) {
  for (const bool named : {false, true}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (named ? ", named new file" : ", unnamed"));
      const TempDir d, io;
      write_file(d.at("out"), "earlier output");
      int pipe_fds[2];
      ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);  // its writing end is ours alone
      Child c{{"encrypt", "-", "out"}, d.path()};
      c.in = pipe_fds[0];
      c.ignored = {sig};
      c.no_tmpfile = named;
      const pid_t pid = start(c, io.at("err"));
      close(pipe_fds[0]);
      const std::string chunk(1 << 20, 's');
      ASSERT_EQ(write(pipe_fds[1], chunk.data(), chunk.size()), ssize_t{1} << 20);
      while (!working_in(pid, d.path())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (named) {
        EXPECT_EQ(names_in(d.path()).size(), 2u);  // "out" and the new file's name
      }
      kill(pid, sig);
      ASSERT_EQ(write(pipe_fds[1], chunk.data(), chunk.size()), ssize_t{1} << 20);
      close(pipe_fds[1]);
      EXPECT_EQ(wait_for(pid), 0) << read_file(io.at("err"));
      EXPECT_EQ(read_file(io.at("err")), "");
      EXPECT_EQ(read_file(d.at("out")), jami::encryptFiveTimes(chunk + chunk));
      EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"out"});
    }
  }
}

// Without /proc (a chroot, a small container) an output is replaced all the same: the new
// file is named with linkat(AT_EMPTY_PATH) where the system allows it (root), else made with a
// name from the start (in a user namespace, where it is not allowed).
TEST(JamiOutputs, ReplacesWithoutProc) {
  if (with_address_sanitizer)
    GTEST_SKIP() << "the sanitizers' runtime reads /proc itself (the plain builds run this test)";
  const struct {
    const char* what;
    int namespaces;
  } rows[] = {
      {"mount namespace", CLONE_NEWNS},
      {"user and mount namespace", CLONE_NEWUSER | CLONE_NEWNS},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const TempDir d;
    write_file(d.at("in"), plain);
    write_file(d.at("out"), "earlier output");
    Child c{{"encrypt", "in", "out"}, d.path()};
    c.namespaces = row.namespaces;
    const Ran r = run(c);
    if (r.status == 124) {
      std::cout << "skipped " << row.what << ": no private namespace with /proc hidden here\n";
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(d.at("out")), sealed);
    EXPECT_EQ(names_in(d.path()), (std::vector<std::string>{"in", "out"}));
  }
}

// With no temporary directory to work in, an input larger than memory's share fails with the
// reason, under a memory limit that the input would overrun: never the system's killer.
TEST(JamiOutputs, NoTemporaryDirectoryKeepsMemoryBounded) {
  if (with_address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a memory limit";
  signal(SIGPIPE, SIG_IGN);
  const TempDir d;
  constexpr std::size_t limit = std::size_t{192} << 20, big = std::size_t{256} << 20;
  write_file(d.at("big"), "");
  ASSERT_EQ(truncate(d.at("big").c_str(), big), 0);  // a hole: no room taken
  const struct {
    std::vector<std::string> args;
    bool piped;
  } rows[] = {
      {{"encrypt", "big", "-"}, false},
      {{"encrypt", "-", "-"}, true},
      {{"encrypt-hex"}, true},
      {{"check", "big"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + (row.piped ? " from a pipe" : " from a file"));
    const TempDir io;
    int pipe_fds[2] = {-1, -1};
    Child c{row.args, d.path()};
    c.env = {{"TMPDIR", d.at("missing")}};
    c.address_space = limit;
    if (row.piped) {
      ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);  // its writing end is ours alone
      c.in = pipe_fds[0];
    }
    const pid_t pid = start(c, io.at("err"));
    if (row.piped) {
      close(pipe_fds[0]);
      const std::string chunk(1 << 20, 'm');
      for (std::size_t at = 0; at < big; at += chunk.size())
        if (write(pipe_fds[1], chunk.data(), chunk.size()) < 0) break;
      close(pipe_fds[1]);
    }
    EXPECT_EQ(wait_for(pid), 1);
    if (row.args[0] != "check") {
      EXPECT_EQ(read_file(io.at("err")),
                "无法创建临时文件: " + d.at("missing") + ": " + std::strerror(ENOENT) + "\n");
    }
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"big"});
  }
}

// The system's reasons come in the user's language: a Chinese locale made for the test
// (localedef into a LOCPATH of its own) gives the C library's Chinese words.
TEST(JamiOutputs, ReasonsInTheUsersLanguage) {
  const TempDir locales, d;
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open(locales.at("localedef.log").c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(quiet, 1);
    dup2(quiet, 2);
    const std::string to = locales.at("zh_CN.UTF-8");
    execlp("localedef", "localedef", "-i", "zh_CN", "-f", "UTF-8", to.c_str(), nullptr);
    _exit(127);
  }
  if (wait_for(pid) != 0 || !fs::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo"))
    GTEST_SKIP() << "no zh_CN locale to be made here (packages locales and libc-l10n)";
  Child c{{"encrypt", "missing", "out"}, d.path()};
  c.env = {{"LOCPATH", locales.path()}, {"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LANGUAGE", ""},
           {"LC_MESSAGES", ""},         {"LC_CTYPE", ""}};
  const Ran r = run(c);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "无法打开输入文件: missing: 没有那个文件或目录\n");
}

// A full disk fails before anything is touched: the message, status 1, no SIGBUS, the
// earlier output as it was and no file left; from a file (whose size is known ahead) and from
// a pipe (whose bytes outgrow the new file on the way).
TEST(JamiOutputs, FullDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const TempDir d, io;
  const std::string full = d.at("full");
  fs::create_directory(full);
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    const std::string& at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{full};
  const std::string big(1 << 20, 'b');
  write_file(d.at("big"), big);
  for (const bool from_pipe : {false, true}) {
    SCOPED_TRACE(from_pipe ? "from a pipe" : "from a file");
    write_file(full + "/out", "earlier output");
    Child c{{"encrypt", from_pipe ? "-" : "big", "full/out"}, d.path()};
    int pipe_fds[2] = {-1, -1};
    if (from_pipe) {
      ASSERT_EQ(pipe(pipe_fds), 0);
      c.in = pipe_fds[0];
    }
    const pid_t pid = start(c, io.at("err"));
    if (from_pipe) {
      close(pipe_fds[0]);
      signal(SIGPIPE, SIG_IGN);
      (void)!write(pipe_fds[1], big.data(), big.size());
      close(pipe_fds[1]);
    }
    EXPECT_EQ(wait_for(pid), 1);
    EXPECT_EQ(read_file(io.at("err")),
              "无法写入输出文件: full/out: " + std::string(std::strerror(ENOSPC)) + "\n");
    EXPECT_EQ(read_file(full + "/out"), "earlier output");
    EXPECT_EQ(names_in(full), std::vector<std::string>{"out"});
  }
}

// Running out of memory: status 1 and the command's message (what failed is the memory, not
// the output), never an abort, and no file left. The input keeps coming through a pipe until
// jami gives up.
TEST(JamiOutputs, OutOfMemory) {
  if (with_address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a memory limit";
  signal(SIGPIPE, SIG_IGN);
  const struct {
    std::vector<std::string> args;
    char fill;  // the input, over and over
    const char* message;
  } cases[] = {
      {{"encrypt-hex"}, 'x', "加密文件时出错: "},
      {{"decrypt-hex"}, '0', "解密文件时出错: "},
      {{"encrypt", "-", "out"}, 'x', "加密文件时出错: "},
      {{"decrypt", "-", "out"}, 'x', "解密文件时出错: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const TempDir d, io;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    Child child{c.args, d.path()};
    child.in = pipe_fds[0];
    child.address_space = rlim_t{128} << 20;
    const pid_t pid = start(child, io.at("err"));
    close(pipe_fds[0]);
    const std::string chunk(1 << 20, c.fill);
    for (int i = 0; i < 1024; ++i)  // far more than the limit
      if (write(pipe_fds[1], chunk.data(), chunk.size()) < 0) break;
    close(pipe_fds[1]);
    EXPECT_EQ(wait_for(pid), 1);
    const std::string err = read_file(io.at("err"));
    EXPECT_TRUE(err.starts_with(c.message) && err.find('\n') == err.size() - 1) << err;
    EXPECT_TRUE(names_in(d.path()).empty());
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s JAMI [NO_TMPFILE_PRELOAD [WTREE]]\n", argv[0]);
    return 2;
  }
  if (argc == 3 || argc == 4) {
    no_tmpfile_path = argv[2];
    argc = 2;
  }
  // The rows that run as nobody run a copy of the program that every user may reach: the
  // build itself, and even $TMPDIR, may sit below a directory that only its owner may enter
  // (a clone in root's home, or in a directory made by mktemp -d).
  const TempDir reachable(true);
  jami_path = reachable.at("jami");
  fs::copy_file(argv[1], jami_path);
  chmod(jami_path.c_str(), 0755);
  return RUN_ALL_TESTS();
}
