// Inside base's Windows layer: what its files share (paths for one call, handles, the ANSI
// code page's bytes, the common access masks).
#pragma once

#include <ntstatus.h>
#include <windows.h>
// After windows.h, which they need.
#include <winternl.h>

#include <string>
#include <string_view>

#include "base/internal/fs.h"
#include "base/internal/windows_paths.h"
#include "base/system_error.h"

namespace fsys {

// CreateDirectoryA takes at most MAX_PATH - 12 characters, terminator included.
constexpr std::size_t narrow_limit = MAX_PATH - 12 - 1;
// An extended-length path holds 32,767 characters, terminator included.
constexpr std::uint64_t extended_limit = 32767 - 1;

inline HANDLE handle(Dir dir) { return reinterpret_cast<HANDLE>(dir); }
inline Dir dir_of(HANDLE h) { return reinterpret_cast<Dir>(h); }

inline bool starts_with(const std::wstring& s, const wchar_t* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// A path from the current directory for one call: as it is while the narrow API could take
// it, extended beyond.
inline std::wstring for_call(std::string_view path) {
  const std::wstring full = full_path(widen(path));
  return full.size() <= narrow_limit ? full : extended(full);
}

// Without separators at the end, except the one of a drive's root ("C:\").
inline void trim_separators(std::wstring& path) {
  while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':') path.pop_back();
}

inline const SystemError not_a_directory{static_cast<int>(ERROR_DIRECTORY)};

inline bool not_found(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

inline SystemError from_status(NTSTATUS s) { return {static_cast<int>(RtlNtStatusToDosError(s))}; }

// Whether `path` is a directory, following links. The error is the system's when it can't tell;
// ERROR_DIRECTORY when it is something else.
inline SystemError directory_check(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return SystemError::last();
  if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? SystemError{} : not_a_directory;
  // A link's own attributes say nothing of what it leads to: open that.
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemError::last();
  BY_HANDLE_FILE_INFORMATION info;
  const bool directory =
      GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return directory ? SystemError{} : not_a_directory;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK directory_access =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Narrow bytes of the ANSI code page, as names arrive in this layer.
inline std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

inline std::string narrow(const wchar_t* w) { return narrow(std::wstring_view(w)); }

// The name the system knows the open `h` by, whole: an object name that NtCreateFile opens again
// with no directory to start from (\\Device\\HarddiskVolume1\\... on Windows, \\??\\Z:\\...
// under wine), read with room for all of it (GetFinalPathNameByHandle reads it into a buffer of
// MAX_PATH under wine and fails on any longer path).
SystemError object_name(HANDLE h, std::wstring& name);
// Whether `child`, just opened by its `name` relative to `parent`, is somewhere else than
// parent\\name: reached through a link that the system did not show as one (wine shows a POSIX
// link as what it leads to). When a name can't be had, nothing is said against it.
bool elsewhere(HANDLE parent, HANDLE child, std::wstring_view name);

}  // namespace fsys
