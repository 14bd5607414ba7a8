// The cipher's Windows layer: paths for the wide calls.
#include <windows.h>

#include "base/internal/windows_paths.h"
#include "platform_windows.h"

namespace jami_platform::windows {

using fsys::extended;

std::wstring for_call(const std::string& path) {
  const std::wstring given = widen(path), full = full_path(given);
  return full.size() < MAX_PATH ? given : extended(full);
}

std::wstring for_call(const std::wstring& full) {
  return full.size() < MAX_PATH ? full : extended(full);
}

}  // namespace jami_platform::windows
