#include <windows.h>

#include "base/system_error.h"

SystemError SystemError::last() { return {static_cast<int>(GetLastError())}; }

std::string describe(SystemError error) {
  char* buffer = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = n != 0 ? std::string(buffer, n) : "error " + std::to_string(error.code);
  if (buffer != nullptr) LocalFree(buffer);
  // Windows ends its messages with a full stop and a line end; the messages they go into
  // put the reason last, as strerror's are.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}
