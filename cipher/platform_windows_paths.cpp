// The cipher's Windows layer: paths for the wide calls.
#include <windows.h>

#include "platform_windows.h"

namespace jami_platform::windows {
namespace {

bool starts_with(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::wstring widen(const std::string& s) {
  std::wstring w;
  if (s.empty()) return w;
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  w.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

std::wstring full_path(const std::wstring& path) {
  if (path.empty() || starts_with(path, L"\\\\?\\")) return path;
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

namespace {

std::wstring extended(const std::wstring& full) {
  if (starts_with(full, L"\\\\?\\")) return full;
  if (starts_with(full, L"\\\\.\\")) return L"\\\\?\\" + full.substr(4);
  if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring for_call(const std::string& path) {
  const std::wstring given = widen(path), full = full_path(given);
  return full.size() < MAX_PATH ? given : extended(full);
}

std::wstring for_call(const std::wstring& full) {
  return full.size() < MAX_PATH ? full : extended(full);
}

}  // namespace jami_platform::windows
