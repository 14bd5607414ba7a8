// The user's command on POSIX systems: /bin/sh -c COMMAND, started with posix_spawn (no fork of
// a process that may hold threads) and waited for.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/internal/spawn.h"

extern char** environ;

namespace fsys {

Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
  // This process's environment, with the given names set (replacing any of the same name).
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : environment)
      replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) entries.push_back(entry);
  }
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  std::vector<char*> env;
  for (std::string& e : entries) env.push_back(e.data());
  env.push_back(nullptr);
  std::string sh = "sh", c = "-c", line = command;
  char* argv[] = {sh.data(), c.data(), line.data(), nullptr};
  // The command gets the signals' default actions, whatever wtree did with them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int started = ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, env.data());
  posix_spawnattr_destroy(&attributes);
  if (started != 0) return {{started}};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return {SystemError::last()};
  if (WIFSIGNALED(status)) return {{}, 128 + WTERMSIG(status)};
  return {{}, WEXITSTATUS(status)};
}

}  // namespace fsys
