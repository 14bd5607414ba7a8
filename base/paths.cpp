/*
 * Cuts a path at its separators, then uses those cuts to climb to an existing ancestor and create
 * the missing directories downwards.
 */
#include "base/internal/paths.h"

namespace fsys {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::vector<std::size_t> directory_ends(std::string_view path) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (lead_byte(static_cast<unsigned char>(path[i]))) {
      ++i;
      continue;
    }
    // Only the last separator of a run counts: "a//b/c" gives 3 and 5.
    if (is_separator(path[i]) && (i + 1 == path.size() || !is_separator(path[i + 1])))
      ends.push_back(i + 1);
  }
  return ends;
}

MadeAll make_directories(Dir at, std::string_view path) {
  // Try the directory itself first: in a growing tree its parent nearly always exists.
  const Made first = make_directory(at, path);
  if (!first.error) return {{}, !first.found};
  if (!first.parent_missing) return {first.error};
  const std::vector<std::size_t> ends = directory_ends(path);
  // Longest first. An end equal to the whole path is skipped below, so "a/b/" next tries "a/".
  std::vector<std::size_t> missing{path.size()};
  auto above = ends.rbegin();
  for (;;) {
    while (above != ends.rend() && *above >= missing.back()) ++above;
    if (above == ends.rend()) return {first.error};  // nothing above it to make
    const Made m = make_directory(at, path.substr(0, *above));
    if (!m.error) break;
    if (!m.parent_missing) return {m.error};
    missing.push_back(*above);
  }
  // Shortest first, so each parent exists by its turn; a directory that appeared meanwhile is no
  // error.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (const Made m = make_directory(at, path.substr(0, *it)); m.error) return {m.error};
  return {{}, true};
}

}  // namespace fsys
