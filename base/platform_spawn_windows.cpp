// The user's command on Windows: cmd /c COMMAND, started with CreateProcessW and waited for.
#include <windows.h>

#include <optional>

#include "base/internal/spawn.h"
#include "base/internal/windows_paths.h"

namespace fsys {

namespace {

using Saved = std::vector<std::pair<std::wstring, std::optional<std::wstring>>>;

// The child inherits this process's environment: the names set for it, what they were kept.
Saved set_environment(const std::vector<std::pair<std::string, std::string>>& environment) {
  Saved saved;
  for (const auto& [name, value] : environment) {
    const std::wstring wide_name = widen(name);
    std::wstring old(32767, L'\0');
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), old.data(), 32767);
    saved.emplace_back(wide_name, n != 0 ? std::optional(old.substr(0, n)) : std::nullopt);
    SetEnvironmentVariableW(wide_name.c_str(), widen(value).c_str());
  }
  return saved;
}

// A job of its own, so that what the command starts is ended with it; closing the job's handle
// ends them all, however wtree ends.
HANDLE make_job() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  return job;
}

// Waits for the started command: the console's Ctrl-C reaches it as it reaches wtree; a stop
// is waited on for the grace, then the job is ended. Its status.
int wait_for(const PROCESS_INFORMATION& process, HANDLE job, const CommandOptions& options,
             Ran& ran) {
  int waited_ms = 0;
  bool stopping = false;
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    if (!stopping && options.stopping != nullptr && options.stopping() != 0) stopping = true;
    if (stopping && (waited_ms += 20) >= options.grace_ms && !ran.forced) {
      ran.forced = true;
      if (job != nullptr) TerminateJobObject(job, STATUS_CONTROL_C_EXIT);
      TerminateProcess(process.hProcess, STATUS_CONTROL_C_EXIT);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

}  // namespace

Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const CommandOptions& options) {
  const Saved saved = set_environment(environment);
  // The interpreter by its full name: a cmd.exe in the working directory is never the one run.
  std::wstring shell(MAX_PATH, L'\0');
  shell.resize(GetSystemDirectoryW(shell.data(), MAX_PATH));
  shell += L"\\cmd.exe";
  std::wstring line = L"cmd.exe /c " + widen(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (options.output_to_error) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  const HANDLE job = make_job();
  PROCESS_INFORMATION process{};
  Ran ran;
  if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    ran.error = SystemError::last();
  } else {
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    ran.status = wait_for(process, job, options, ran);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (job != nullptr) CloseHandle(job);
  for (const auto& [name, value] : saved)
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  return ran;
}

}  // namespace fsys
