// Starting the user's own command: the one place the project starts another program, because
// running it is the job (wtree's --before-phase).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/system_error.h"

namespace fsys {

// Runs `command` as the system's shell runs it (/bin/sh -c through posix_spawn; cmd /c on
// Windows), with `environment` added to this process's, and waits for it: its exit status, or
// 128 + the signal that ended it; `error` when it could not be started.
struct Ran {
  SystemError error;
  int status = 0;
};
Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment);

}  // namespace fsys
