/*
 * Starts a program in a child process with its standard streams on temporary files or a
 * pseudo-terminal, sends it the signals asked for, and collects its status and output. The child
 * sets up streams, signals, mounts, user, environment and directory in that order, then executes
 * the program; meanwhile the parent polls for its end. A run that shows wine's client error is
 * repeated. The rest turns a test's command line into the program to run, and converts texts
 * between UTF-8 and the GBK of a Windows build.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

Outcome run_once(const std::vector<std::string>& argv, const std::string& input,
                 const std::string& directory, const RunOptions& options) {
  TempDir io;
  const std::string in = io.path() + "/in", out = io.path() + "/out", err = io.path() + "/err";
  write_file(in, input);
  int master = -1;
  std::string terminal;
  if (options.stderr_on_terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
      throw std::runtime_error("no pseudo-terminal");
    terminal = ptsname(master);
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // With stdout_path set, the file `out` is never created, and reading it at the end gives an
    // empty string.
    const std::string& to = options.stdout_path.empty() ? out : options.stdout_path;
    // Opened before the change of user and directory: the new user needs no access to the
    // temporary files, and a relative stdout_path counts from the test's own directory.
    const int fds[3] = {open(in.c_str(), O_RDONLY),
                        open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                        terminal.empty() ? open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                         : open(terminal.c_str(), O_RDWR | O_NOCTTY)};
    for (int i = 0; i < 3; ++i) dup2(fds[i], i);
    for (const int fd : fds)
      if (fd > 2) close(fd);
    if (options.stdout_closed) close(STDOUT_FILENO);
    // Whatever this test runner was started with, the program gets the disposition asked for.
    signal(SIGINT, options.sigint_ignored ? SIG_IGN : SIG_DFL);
    // An ignored signal stays ignored across execv, which is how the program comes to see it.
    signal(SIGHUP, options.sighup_ignored ? SIG_IGN : SIG_DFL);
    // Done while still root, as the mounts need it. Making "/" private first keeps the bind mount
    // from spreading to the namespace the test runs in.
    if (!options.bind_over.first.empty() &&
        (unshare(CLONE_NEWNS) != 0 ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount(options.bind_over.first.c_str(), options.bind_over.second.c_str(), nullptr, MS_BIND,
               nullptr) != 0))
      _exit(125);
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (options.gid >= 0 && setgid(static_cast<gid_t>(options.gid)) != 0) _exit(125);
    if (options.uid >= 0 && setuid(static_cast<uid_t>(options.uid)) != 0) _exit(125);
    signal(SIGTERM, SIG_DFL);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) unsetenv(name);
    for (const auto& [name, value] : options.locale) setenv(name.c_str(), value.c_str(), 1);
    if (master >= 0) close(master);
    // The directory changes before execv, so a relative program path would be looked up from
    // there. Failures leave through _exit, which skips the exit handlers and buffered output
    // copied from the test: 125 for mounts or user, 126 for the directory, 127 for execv.
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Outcome o;
  // Starts out true when there is no path to wait for, so no SIGINT is sent on that account.
  bool interrupted = options.interrupt_when_there.empty() && options.interrupt_when_gone.empty();
  const std::string watched = directory + "/" +
                              (options.interrupt_when_there.empty() ? options.interrupt_when_gone
                                                                    : options.interrupt_when_there);
  bool signalled = options.signal_after_ms < 0;
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  // Drain the terminal while the program runs, so that it never blocks on a full buffer.
  auto drain = [&](int timeout_ms) {
    if (master < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) o.err.append(buffer, static_cast<std::size_t>(n));
    }
  };
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // One comparison serves both waits: for a path to appear, true must equal true; for one to go,
    // false must equal false. A path that never existed counts as gone at once.
    if (!interrupted && fs::exists(watched) == !options.interrupt_when_there.empty()) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    if (!signalled && std::chrono::steady_clock::now() - started >=
                          std::chrono::milliseconds(options.signal_after_ms)) {
      kill(pid, options.signal);
      signalled = true;
    }
    // Until the SIGINT is sent the loop doesn't pause, so as not to miss the moment the path
    // changes; after that, or with no path to watch, it waits up to 5 ms a round.
    drain(interrupted ? 5 : 0);
  }
  if (master >= 0) {
    // Fetches what was written between the last drain and the exit. Without O_NONBLOCK this read
    // could hang if a process left behind still holds the terminal.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
      o.err.append(buffer, static_cast<std::size_t>(n));
    close(master);
  } else {
    o.err = read_file(err);
  }
  // A program ended by SIGINT (2) gives 130, as in a shell.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = read_file(out);
  return o;
}

}  // namespace

Outcome run_program(const std::vector<std::string>& argv, const std::string& input,
                    const std::string& directory, const RunOptions& options) {
  // wine's own failure to reach its server (one that is ending as the program starts), before
  // the program runs at all: run it again rather than report it as the program's.
  for (int attempt = 1;; ++attempt) {
    Outcome o = run_once(argv, input, directory, options);
    // Only a failed run with that message is repeated, and the third is returned whatever it gave.
    if (attempt == 3 || o.status == 0 || o.err.find("wine client error:") == std::string::npos)
      return o;
  }
}

ProgramUnderTest program_from_args(int argc, char** argv) {
  ProgramUnderTest p;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--wine" && i + 1 < argc) {
      // Put in front, so that "--wine W P" gives W, then P's absolute path.
      p.argv.insert(p.argv.begin(), argv[++i]);
      p.windows = true;
    } else {
      // Made absolute because the child changes directory before it executes the program.
      p.argv.push_back(fs::absolute(a).string());
    }
  }
  if (p.argv.empty()) {
    std::fprintf(stderr, "usage: %s [--wine WINE-RUN] PROGRAM\n", argc ? argv[0] : "test");
    std::exit(2);
  }
  return p;
}

std::string ProgramUnderTest::text(const std::string& utf8) const {
  if (!windows) return utf8;
  std::string crlf;
  for (const char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return to_gbk(crlf);
}

std::string ProgramUnderTest::utf8(const std::string& written) const {
  return windows ? from_gbk(written) : written;
}

namespace {

std::string converted(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK in iconv");
  // Room for one iconv call to do it all: a two-byte GBK character takes at most three bytes in
  // UTF-8, and the other way text doesn't grow. Four bytes of GBK get 16, and need at most 6.
  std::string out(text.size() * 2 + 8, '\0');
  char* src = const_cast<char*>(text.data());
  std::size_t src_left = text.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const auto r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  // A character that the target encoding lacks, or a malformed one, ends up here too.
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible");
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::string to_gbk(const std::string& utf8) { return converted(utf8, "GBK", "UTF-8"); }
std::string from_gbk(const std::string& gbk) { return converted(gbk, "UTF-8", "GBK"); }
