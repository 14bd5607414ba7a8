/*
 * Runs a program as a child process with its standard streams redirected and gathers output and
 * exit status into an Outcome. run_program() keeps the streams in files of its own TempDir, or
 * puts standard error on a pseudo-terminal that it empties while polling for the child's end.
 * list_tree() and to_gbk() turn results and expected texts into forms that compare directly.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "wtree-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in `pattern` itself.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Without its owner's rights the directory could not be emptied. Errors land in `ec`, as an
  // exception must not leave a destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

Outcome run_program(const std::vector<std::string>& argv, const std::string& input,
                    const std::string& directory, const RunOptions& options) {
  TempDir io;
  const std::string in = io.path() + "/in", out = io.path() + "/out", err = io.path() + "/err";
  // The temporary stream closes at the end of the statement, so the input is complete before the
  // child opens it.
  std::ofstream(in, std::ios::binary) << input;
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
    const int fds[3] = {open(in.c_str(), O_RDONLY),
                        open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                        terminal.empty() ? open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                         : open(terminal.c_str(), O_RDWR | O_NOCTTY)};
    for (int i = 0; i < 3; ++i) dup2(fds[i], i);
    if (master >= 0) close(master);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // No search through PATH: argv[0] is a path, and a relative one starts from `directory`,
    // entered above.
    execv(args[0], args.data());
    _exit(127);
  }
  Outcome o;
  // Starts true when no interrupt is wanted, so one flag also keeps SIGINT from being sent twice.
  bool interrupted = !options.interrupt_on_output;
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
    if (!interrupted && !o.err.empty()) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    drain(5);
  }
  if (master >= 0) {
    // The child may have written just before it ended. Non-blocking, the read fails once nothing
    // is left instead of waiting.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
      o.err.append(buffer, static_cast<std::size_t>(n));
    close(master);
  } else {
    o.err = slurp(err);
  }
  // An exit with 3 gives 3; a death by SIGINT (2) gives 130.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = slurp(out);
  return o;
}

std::vector<std::string> list_tree(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(e.path(), root).string();
    // is_directory() follows links, so a link to a directory gets the '/' too, though the iterator
    // does not enter it.
    if (e.is_directory()) name += '/';
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK in iconv");
  // A GBK character takes at most two bytes and its UTF-8 form at least one, so twice the input is
  // enough.
  std::string out(utf8.size() * 2 + 8, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t src_left = utf8.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const auto r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible to GBK");
  out.resize(out.size() - dst_left);
  return out;
}
