// The cipher's Windows layer: new files beside an output or in the temporary directory, their
// names, and the console handler that deletes a new file's name if the process is ended
// meanwhile.
#include <windows.h>

#include <cstring>

#include "platform_windows.h"

namespace jami_platform::windows {
namespace {

// The new file's name is deleted if Ctrl-C or the console closing ends the process while it
// exists (the file goes once the process's handles close).
wchar_t guarded_name[32768];
volatile LONG guarding = 0;

BOOL WINAPI remove_guarded(DWORD) {
  if (guarding) DeleteFileW(guarded_name);
  return FALSE;  // the process ends as it would have
}

// A fresh name in `dir` (absolute, ending with a separator), of a bounded length
// whatever the output's name (at most 31 characters).
std::wstring unique_name(const std::wstring& dir, unsigned attempt) {
  return dir + L".jami-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount() + attempt) + L".tmp";
}

}  // namespace

void guard(const std::wstring& name) {
  if (name.size() >= sizeof guarded_name / sizeof guarded_name[0]) return;
  std::memcpy(guarded_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  guarding = 1;
  SetConsoleCtrlHandler(remove_guarded, TRUE);
}

void unguard() {
  if (!guarding) return;
  SetConsoleCtrlHandler(remove_guarded, FALSE);
  guarding = 0;
}

HANDLE new_file(const std::wstring& dir, bool temporary, std::wstring& name) {
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    name = unique_name(dir, attempt);
    h = CreateFileW(
        for_call(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        temporary ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) name.clear();
  return h;
}

}  // namespace jami_platform::windows
