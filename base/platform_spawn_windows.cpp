// The user's command on Windows: cmd /c COMMAND, started with CreateProcessW and waited for.
#include <windows.h>

#include <optional>

#include "base/internal/spawn.h"
#include "base/internal/windows_paths.h"

namespace fsys {

Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment) {
  // The child inherits this process's environment: set the names for it, then put them back.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const auto& [name, value] : environment) {
    const std::wstring wide_name = widen(name);
    std::wstring old(32767, L'\0');
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), old.data(), 32767);
    saved.emplace_back(wide_name, n != 0 ? std::optional(old.substr(0, n)) : std::nullopt);
    SetEnvironmentVariableW(wide_name.c_str(), widen(value).c_str());
  }
  // The interpreter by its full name: a cmd.exe in the working directory is never the one run.
  std::wstring shell(MAX_PATH, L'\0');
  shell.resize(GetSystemDirectoryW(shell.data(), MAX_PATH));
  shell += L"\\cmd.exe";
  std::wstring line = L"cmd.exe /c " + widen(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  Ran ran;
  if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ran.error = SystemError::last();
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    ran.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (const auto& [name, value] : saved)
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  return ran;
}

}  // namespace fsys
