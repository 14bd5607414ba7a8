// Paths as the programs form them: where their directories end, and making a directory with
// the ones above it. Portable, on the file-system layer of fs.h.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/internal/fs.h"

namespace fsys {

// Ends of the directories named along `path`: the position after each run of separators ('\\'
// or '/'; never the second byte of a two-byte character, which may look like one).
std::vector<std::size_t> directory_ends(std::string_view path);

// Makes the directory `path` relative to `at` and the missing ones above it, links followed
// (these are the user's): one call when its parent exists; otherwise up to the first that
// exists (or can't be made: its reason is the reason), then down. `made`: it was not there.
struct MadeAll {
  SystemError error;
  bool made = false;
};
MadeAll make_directories(Dir at, std::string_view path);

}  // namespace fsys
