// The cipher's system calls on Windows (narrow, code-page paths, as the rest of the program).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "cipher/platform.h"

namespace jami_platform {
namespace {

std::string system_text(DWORD error) {
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ' ||
                   buffer[n - 1] == '.'))
    --n;
  if (n == 0) return "error " + std::to_string(error);
  return std::string(buffer, n);
}

bool write_all(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk, &written, nullptr)) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

Replaced replace_file(const std::string& path, std::string_view data) {
  Replaced r;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    r.reason = system_text(ERROR_ACCESS_DENIED);
    return r;
  }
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
  if (h == INVALID_HANDLE_VALUE) {
    r.reason = system_text(GetLastError());
    return r;
  }
  r.opened = true;
  bool open = true;
  auto fail = [&] {
    r.reason = system_text(GetLastError());
    if (open) CloseHandle(h);
    DeleteFileA(temp.c_str());
    return r;
  };
  if (!write_all(h, data) || !FlushFileBuffers(h)) return fail();
  open = false;
  if (!CloseHandle(h) ||
      !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail();
  r.ok = true;
  return r;
}

void binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

std::string error_text(int error) { return std::strerror(error); }

}  // namespace jami_platform
