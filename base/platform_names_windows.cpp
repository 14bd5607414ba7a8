// What an open file or directory is named by the system, and whether it is where its name in
// its parent says.
#include <ntstatus.h>
#include <windows.h>
// After windows.h, which they need.
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "windows_native.h"

namespace fsys {

// The name the system knows the open `h` by, whole: an object name that NtCreateFile opens
// again with no directory to start from (\\Device\\HarddiskVolume1\\... on Windows, \\??\\Z:\\...
// under wine). Asked of NtQueryObject with room for it all: GetFinalPathNameByHandle reads it
// into a buffer of MAX_PATH under wine and fails on any longer path.
SystemError object_name(HANDLE h, std::wstring& name) {
  std::vector<unsigned char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 1024 * sizeof(wchar_t));
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQueryObject(h, ObjectNameInformation, buffer.data(),
                                          static_cast<ULONG>(buffer.size()), &needed);
    if ((status == STATUS_BUFFER_OVERFLOW || status == STATUS_INFO_LENGTH_MISMATCH ||
         status == STATUS_BUFFER_TOO_SMALL) &&
        buffer.size() < 70 * 1024) {
      buffer.resize(std::max<std::size_t>(needed, buffer.size() * 2));
      continue;
    }
    if (!NT_SUCCESS(status)) return from_status(status);
    OBJECT_NAME_INFORMATION info;
    std::memcpy(&info, buffer.data(), sizeof info);
    name.assign(info.Name.Buffer, info.Name.Length / sizeof(wchar_t));
    return {};
  }
}

// Whether `child`, just opened by its `name` relative to `parent`, is somewhere else than
// parent\name: reached through a link that the system did not show as one. Wine shows a POSIX
// symbolic link as the file or directory it leads to (no reparse point), and names what was
// opened by where the link leads; on Windows a link is a reparse point, never gone through, so
// the names agree there. When a name can't be had, nothing is said against it.
bool elsewhere(HANDLE parent, HANDLE child, std::wstring_view name) {
  std::wstring expected, actual;
  if (object_name(parent, expected) || object_name(child, actual)) return false;
  if (expected.empty() || expected.back() != L'\\') expected += L'\\';
  expected += name;
  return CompareStringOrdinal(expected.data(), static_cast<int>(expected.size()), actual.data(),
                              static_cast<int>(actual.size()), TRUE) != CSTR_EQUAL;
}

}  // namespace fsys
