// The user's command on POSIX systems: /bin/sh -c COMMAND, started with posix_spawn (no fork of
// a process that may hold threads) and waited for.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/internal/spawn.h"

extern char** environ;

namespace fsys {

namespace {

// This process's environment, with the given names set (replacing any of the same name).
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : environment)
      replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) entries.push_back(entry);
  }
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

// Starts `sh -c command` with the signals' default actions, whatever wtree did with them, in
// a process group of its own, so that it can be stopped with whatever it started. 0, or the
// reason it could not be started.
int start_shell(pid_t& pid, const std::string& command, std::vector<std::string> entries,
                bool output_to_error) {
  std::vector<char*> env;
  for (std::string& e : entries) env.push_back(e.data());
  env.push_back(nullptr);
  std::string sh = "sh", c = "-c", line = command;
  char* argv[] = {sh.data(), c.data(), line.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output_to_error) posix_spawn_file_actions_adddup2(&actions, 2, 1);
  const int started = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return started;
}

}  // namespace

Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const CommandOptions& options) {
  pid_t pid = 0;
  if (const int started =
          start_shell(pid, command, environment_with(environment), options.output_to_error))
    return {{started}};
  // Waited for in short sleeps, so that a stop that comes at any moment is seen and passed on.
  Ran ran;
  int status = 0, waited_ms = 0, sent = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      ran.error = SystemError::last();
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return ran;
    }
    if (const int sig = options.stopping != nullptr ? options.stopping() : 0; sig != 0) {
      if (sent == 0) {
        sent = sig;
        ::kill(-pid, sig);
      } else if (waited_ms >= options.grace_ms && !ran.forced) {
        ran.forced = true;
        ::kill(-pid, SIGKILL);
      }
    }
    const timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
    if (sent != 0) waited_ms += 5;
  }
  // What it started and left behind in its group goes with it once wtree is being stopped.
  if (sent != 0) ::kill(-pid, SIGKILL);
  if (WIFSIGNALED(status)) {
    ran.status = 128 + WTERMSIG(status);
  } else {
    ran.status = WEXITSTATUS(status);
  }
  return ran;
}

}  // namespace fsys
