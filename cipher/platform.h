// The cipher's few needs of the operating system, as plain functions. Exactly one of
// platform_posix.cpp and platform_windows.cpp is linked.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace jami_platform {

struct Replaced {
  bool ok = false;
  bool opened = false;  // the new file could be created at all
  std::string reason;   // the system's reason when not ok
};

// Replaces the file at `path` by `data` durably: a new file beside it, flushed to disk, then
// renamed over it. On failure the new file is removed and `path` is as it was. An existing
// file keeps its permission bits; one that may not be written is refused.
Replaced replace_file(const std::string& path, std::string_view data);

// Standard input or output carries bytes unchanged (no newline translation).
void binary_mode(std::FILE* stream);

// The system's text for an errno value.
std::string error_text(int error);

}  // namespace jami_platform
