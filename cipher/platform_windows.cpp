// The file container's system calls on Windows (narrow, code-page paths, as the rest of the
// program). Handles carry bytes unchanged: there is no text mode below the C runtime.
#include <windows.h>

#include "cipher/platform.h"

namespace jami_platform {
namespace {

HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// One call moves at most this much: the counts are 32-bit.
constexpr std::size_t chunk_limit = std::size_t{1} << 30;

DWORD chunk(std::size_t size) {
  return static_cast<DWORD>(size < chunk_limit ? size : chunk_limit);
}

bool write_all(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk(data.size()), &written, nullptr)) return false;
    if (written == 0) {  // would loop for ever; a device that takes nothing is a failure
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

const char line_end[] = "\r\n";

SystemError open_for_reading(const std::string& path, Handle& handle) {
  // Others may read and write the file meanwhile, as with the C runtime's fopen.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemError::last();
  handle = reinterpret_cast<Handle>(h);
  return {};
}

void close(Handle handle) { CloseHandle(handle_of(handle)); }

Handle standard_input() { return reinterpret_cast<Handle>(GetStdHandle(STD_INPUT_HANDLE)); }

std::size_t known_size(Handle handle) {
  LARGE_INTEGER size{};
  if (GetFileType(handle_of(handle)) != FILE_TYPE_DISK ||
      !GetFileSizeEx(handle_of(handle), &size) || size.QuadPart < 0)
    return 0;
  return static_cast<std::size_t>(size.QuadPart);
}

std::size_t read_some(Handle handle, char* to, std::size_t room, SystemError& error) {
  DWORD got = 0;
  if (ReadFile(handle_of(handle), to, chunk(room), &got, nullptr)) return got;
  // The writing end of a pipe closed: the end of the input, not a failure.
  if (GetLastError() != ERROR_BROKEN_PIPE) error = SystemError::last();
  return 0;
}

Outcome replace_file(const std::string& path, std::string_view data) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return {{ERROR_ACCESS_DENIED}};
  const auto cut = path.find_last_of("\\/:");
  const std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir + "." + base + ".jami-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount() + attempt) + ".tmp";
    h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return {SystemError::last()};
  bool open = true;
  auto fail = [&] {
    const SystemError error = SystemError::last();
    if (open) CloseHandle(h);
    DeleteFileA(temp.c_str());
    return Outcome{error, true};
  };
  if (!write_all(h, data) || !FlushFileBuffers(h)) return fail();
  open = false;
  if (!CloseHandle(h) ||
      !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail();
  return {{}, true};
}

Outcome write_standard_output(std::string_view data) {
  if (!write_all(GetStdHandle(STD_OUTPUT_HANDLE), data)) return {SystemError::last(), true};
  return {{}, true};
}

}  // namespace jami_platform
