// The results files on Windows: one written beside its place and moved over it once whole,
// one that rows are appended to under a lock on the file, and standard output written past the
// streams.

#include <ntstatus.h>
#include <windows.h>
// After windows.h, which they need.
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/internal/fs.h"
#include "base/internal/results_files.h"
#include "base/internal/windows_paths.h"
#include "windows_native.h"

namespace fsys {

// Two life cycles, each passing a small state record between calls. A replacement goes from
// begin_replacement through any number of write_replacement calls to either commit_replacement or
// abandon_replacement; until the commit moves it, the bytes sit in a temporary file and the old
// file is untouched. An appending goes from begin_appending through write_appending to
// end_appending, and takes the lock anew for each write instead of holding it between calls. In
// both records a file of -1 means that no handle is owned.
Replacement begin_replacement(std::string_view path) {
  std::wstring target = extended(full_path(widen(path)));
  const DWORD a = GetFileAttributesW(target.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
    return {{static_cast<int>(ERROR_ALREADY_EXISTS)}, true, -1, {}, {}};
  // A link there is followed to the file it leads to, which is what gets replaced.
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the handle is on what the link leads to. If
    // that can't be opened, target stays the link's own path.
    const HANDLE there = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there != INVALID_HANDLE_VALUE) {
      std::wstring final(MAX_PATH, L'\0');
      for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(there, final.data(), static_cast<DWORD>(final.size()), 0);
        if (n == 0) break;
        // A result below the buffer's size is the length without the terminator; otherwise it is
        // the size needed, and the loop asks again with that much room.
        if (n < final.size()) {
          final.resize(n);
          target = final;
          break;
        }
        final.resize(n + 1);
      }
      CloseHandle(there);
    }
  }
  const std::size_t slash = target.find_last_of(L'\\');
  Replacement r;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Kept in the target's own directory, so the final move stays on one volume: C:\out\a.csv
    // gives C:\out\.a.csv.wtree-PID-TICKS. Adding the attempt number changes the name after a
    // collision.
    const std::wstring temporary =
        target.substr(0, slash + 1) + L"." + target.substr(slash + 1) + L".wtree-" +
        std::to_wstring(GetCurrentProcessId()) + L"-" +
        std::to_wstring(GetTickCount64() + static_cast<unsigned>(attempt));
    const HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      r.file = reinterpret_cast<std::intptr_t>(h);
      r.temporary = narrow(temporary);
      r.place = narrow(target);
      return r;
    }
    // Only a taken name is worth another try; any other failure would meet the next name as well.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return {SystemError::last(), false, -1, {}, {}};
}

SystemError write_replacement(const Replacement& r, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in a 32-bit DWORD, so large input goes in pieces of at most 1 GiB: 2.5 GiB
    // takes writes of 1, 1 and 0.5.
    const DWORD n = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(r.file), bytes.data(), n, &written, nullptr))
      return SystemError::last();
    bytes.remove_prefix(written);
  }
  return {};
}

SystemError commit_replacement(Replacement& r, std::string_view path) {
  const HANDLE h = reinterpret_cast<HANDLE>(r.file);
  SystemError e;
  // Flushed before the move, so that the final name doesn't come to stand for data still in the
  // cache. The first error is the one kept.
  if (!FlushFileBuffers(h)) e = SystemError::last();
  // Closed before the move: the handle was opened with no sharing, which would block the rename.
  if (!CloseHandle(h) && !e) e = SystemError::last();
  r.file = -1;
  const std::wstring temporary = widen(r.temporary);
  const std::wstring place = r.place.empty() ? extended(full_path(widen(path))) : widen(r.place);
  if (!e && !MoveFileExW(temporary.c_str(), place.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    e = SystemError::last();
  if (e) DeleteFileW(temporary.c_str());
  return e;
}

void abandon_replacement(Replacement& r) {
  if (r.file < 0) return;
  CloseHandle(reinterpret_cast<HANDLE>(r.file));
  DeleteFileW(widen(r.temporary).c_str());
  r.file = -1;
}

namespace {

// The lock on a whole file being appended to, held for a scope.
class FileLock {
 public:
  // Waits until the lock is granted, as LOCKFILE_FAIL_IMMEDIATELY is not given. The range starts
  // at offset 0 and has the largest length, so bytes added later are covered too; the unlock must
  // name the same range.
  explicit FileLock(HANDLE h) : h_(h) {
    OVERLAPPED at{};
    LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at);
  }
  ~FileLock() {
    OVERLAPPED at{};
    UnlockFileEx(h_, 0, MAXDWORD, MAXDWORD, &at);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  HANDLE h_;
};

// Splits a 64-bit position into the two halves OVERLAPPED takes: 0x100000005 becomes Offset 5 and
// OffsetHigh 1.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// Writes `bytes` at `offset` (the file's end, under the lock).
SystemError write_at(HANDLE h, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD n = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD written = 0;
    OVERLAPPED o = at_offset(offset);
    if (!WriteFile(h, bytes.data(), n, &written, &o)) return SystemError::last();
    bytes.remove_prefix(written);
    offset += written;
  }
  return {};
}

void cut_back(HANDLE h, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
}

std::uint64_t size_of(HANDLE h) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

}  // namespace

// Text still held in stream buffers is not flushed here, so a caller that mixes the two must flush
// first to keep the order.
SystemError write_standard_output(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    const DWORD n = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), n, &written, nullptr)) return SystemError::last();
    bytes.remove_prefix(written);
  }
  return {};
}

Appending begin_appending(std::string_view path, bool empty_first, std::string_view head) {
  const std::wstring target = extended(full_path(widen(path)));
  const DWORD a = GetFileAttributesW(target.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
    return {{static_cast<int>(ERROR_ALREADY_EXISTS)}, true, -1, true, {}};
  // Sharing for reading and writing lets several runs hold the file open at once; FileLock then
  // orders their writes.
  const auto open = [&](DWORD how) {
    return CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, how, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  HANDLE h = open(CREATE_NEW);  // made exclusively when new
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
    h = open(empty_first ? TRUNCATE_EXISTING : OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return {SystemError::last(), false, -1, true, {}};
  Appending r{{}, false, reinterpret_cast<std::intptr_t>(h), true, {}};
  {
    // The inner scope releases the lock before CloseHandle below, while the handle is still valid.
    const FileLock lock(h);
    if (size_of(h) == 0) {
      r.error = write_at(h, 0, head);
      if (r.error) cut_back(h, 0);
    } else {
      r.empty = false;
      char first[4096];
      DWORD n = 0;
      OVERLAPPED o = at_offset(0);
      if (!ReadFile(h, first, sizeof first, &n, &o)) {
        r.error = SystemError::last();
      } else {
        const std::string_view got(first, n);
        // With no newline in the first 4096 bytes, all that was read counts as the line.
        // "a,b\r\n1,2" gives "a,b".
        r.first_line = got.substr(0, got.find('\n'));
        if (!r.first_line.empty() && r.first_line.back() == '\r') r.first_line.pop_back();
      }
    }
  }
  if (r.error) {
    CloseHandle(h);
    r.file = -1;
  }
  return r;
}

SystemError write_appending(const Appending& a, std::string_view bytes) {
  const HANDLE h = reinterpret_cast<HANDLE>(a.file);
  const FileLock lock(h);
  // Measured anew under the lock, since another run may have appended since the last call.
  const std::uint64_t size = size_of(h);
  char last = '\n';
  DWORD n = 0;
  OVERLAPPED o = at_offset(size - 1);
  // With size 0 the wrapped offset above is never used, and last stays a newline.
  if (size > 0 && (!ReadFile(h, &last, 1, &n, &o) || n != 1)) last = '\n';
  SystemError e;
  if (last != '\n') e = write_at(h, size, "\n");
  // A file of 10 bytes with no newline at its end gets one at 10 and the rows at 11; on failure it
  // is cut back to 10, losing the added newline too.
  if (!e) e = write_at(h, last != '\n' ? size + 1 : size, bytes);
  if (e) cut_back(h, size);  // no torn row left by a full disk
  return e;
}

SystemError end_appending(Appending& a) {
  // A second call, or one after a failed begin, does nothing and reports no error.
  if (a.file < 0) return {};
  const SystemError e =
      CloseHandle(reinterpret_cast<HANDLE>(a.file)) ? SystemError{} : SystemError::last();
  a.file = -1;
  return e;
}

}  // namespace fsys
