// The cipher's Windows layer: new files beside an output or in the temporary directory, their
// names, and the console handler that deletes a new file's name if the process is ended
// meanwhile.
#include <windows.h>

#include <mutex>
#include <vector>

#include "platform_windows.h"

namespace jami_platform::windows {
namespace {

// A new file's name is deleted if Ctrl-C or the console closing ends the process while it
// exists (the file goes once the process's handles close). Threads may each have files of
// their own: the names sit in a table, and the handler is there while any is guarded. It runs
// on a thread of its own, so it may take the table's lock.
std::mutex table_mutex;
std::vector<std::wstring> names;  // "" for a free place
int guards = 0;

BOOL WINAPI remove_guarded(DWORD) {
  const std::lock_guard<std::mutex> lock(table_mutex);
  for (const std::wstring& name : names)
    if (!name.empty()) DeleteFileW(name.c_str());
  return FALSE;  // the process ends as it would have
}

// A fresh name in `dir` (absolute, ending with a separator), of a bounded length
// whatever the output's name (at most 31 characters).
std::wstring unique_name(const std::wstring& dir, unsigned attempt) {
  return dir + L".jami-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount() + attempt) + L".tmp";
}

}  // namespace

int guard(const std::wstring& name) {
  const DWORD e = GetLastError();
  const std::lock_guard<std::mutex> lock(table_mutex);
  std::size_t id = 0;
  while (id < names.size() && !names[id].empty()) ++id;
  if (id == names.size()) names.emplace_back();
  names[id] = name;
  if (guards++ == 0) SetConsoleCtrlHandler(remove_guarded, TRUE);
  SetLastError(e);
  return static_cast<int>(id);
}

void unguard(int& id) {
  if (id < 0) return;
  const DWORD e = GetLastError();
  {
    const std::lock_guard<std::mutex> lock(table_mutex);
    names[static_cast<std::size_t>(id)].clear();
    if (--guards == 0) SetConsoleCtrlHandler(remove_guarded, FALSE);
  }
  id = -1;
  SetLastError(e);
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
