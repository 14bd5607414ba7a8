// Starting the user's own command: the one place the project starts another program, because
// running it is the job (wtree's --before-phase).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/system_error.h"

namespace fsys {

// How the command is run: where its standard output goes, and when wtree is being stopped.
struct CommandOptions {
  // Its standard output goes to this process's standard error (when the results are written
  // to standard output, which the command must not mix into).
  bool output_to_error = false;
  // Asked while the command runs: the signal that is stopping this process, or 0. On one, the
  // command's whole process group (job, on Windows) is sent it, given `grace_ms` to end, then
  // ended.
  int (*stopping)() = nullptr;
  int grace_ms = 2000;
};

// Runs `command` as the system's shell runs it (/bin/sh -c through posix_spawn; cmd /c on
// Windows), with `environment` added to this process's, in a process group (a job) of its own,
// and waits for it: its exit status, or 128 + the signal that ended it; `error` when it could
// not be started. `forced`: it outlived the grace after a stop and was ended.
struct Ran {
  SystemError error;
  int status = 0;
  bool forced = false;
};
Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const CommandOptions& options = {});

}  // namespace fsys
