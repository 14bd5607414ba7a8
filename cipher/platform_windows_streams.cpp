// The cipher's Windows layer: inputs and the standard streams, and the calls that every part
// of the layer makes (writing all of a buffer, setting a file's size). Handles carry bytes
// unchanged: there is no text mode below the C runtime.
#include <windows.h>

#include "cipher_platform.h"
#include "platform_windows.h"

namespace jami_platform {
namespace windows {
namespace {

// One call moves at most this much: the counts are 32-bit.
constexpr std::size_t chunk_limit = std::size_t{1} << 30;

DWORD chunk(std::size_t size) {
  return static_cast<DWORD>(size < chunk_limit ? size : chunk_limit);
}

}  // namespace

bool write_all(HANDLE h, const std::uint8_t* data, std::size_t size, Reporter progress) {
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    if (!WriteFile(h, data + done, chunk(size - done), &written, nullptr)) return false;
    if (written == 0) {  // would loop for ever; a device that takes nothing is a failure
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
    progress(done);
  }
  return true;
}

bool set_size(HANDLE h, std::size_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

}  // namespace windows

using namespace windows;

namespace {

std::size_t size_of(HANDLE h) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(h, &size) ? static_cast<std::size_t>(size.QuadPart) : 0;
}

}  // namespace

const char line_end[] = "\r\n";

SystemError no_such_path() { return {ERROR_PATH_NOT_FOUND}; }

SystemError open_for_reading(const std::string& path, Handle& handle) {
  // Others may read and write the file meanwhile, as with the C runtime's fopen.
  const HANDLE h =
      CreateFileW(for_call(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last();
  handle = handle_from(h);
  return {};
}

void close(Handle handle) { CloseHandle(handle_of(handle)); }

Handle standard_input() { return handle_from(GetStdHandle(STD_INPUT_HANDLE)); }

std::size_t known_size(Handle handle) {
  if (GetFileType(handle_of(handle)) != FILE_TYPE_DISK) return 0;
  return size_of(handle_of(handle));
}

std::size_t read_some(Handle handle, char* to, std::size_t room, SystemError& error) {
  DWORD got = 0;
  if (ReadFile(handle_of(handle), to, chunk(room), &got, nullptr)) return got;
  // The writing end of a pipe closed: the end of the input, not a failure.
  if (GetLastError() != ERROR_BROKEN_PIPE) error = last();
  return 0;
}

Outcome write_standard_output(std::string_view data) {
  if (!write_all(GetStdHandle(STD_OUTPUT_HANDLE),
                 reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))
    return {last(), true};
  return {{}, true};
}

bool standard_error_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace jami_platform
