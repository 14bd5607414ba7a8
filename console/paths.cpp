#include <vector>

#include "base/internal/fs.h"
#include "console/console.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// End of the parent of path[0, end): trailing separators dropped, then up to and including
// the last separator. 0 when there is no parent to try.
std::size_t parent_end(std::string_view path, std::size_t end) {
  while (end > 0 && is_separator(path[end - 1])) --end;
  while (end > 0 && !is_separator(path[end - 1])) --end;
  return end;
}

}  // namespace

SystemError ensure_dir(std::string_view directory) {
  if (directory.empty()) return {};  // the current directory
  // Try the directory itself first: in a growing tree its parent nearly always exists.
  // Only when the system says a parent is missing walk up, then create back down.
  const fsys::Dir here = fsys::current_directory();
  std::vector<std::size_t> missing;
  std::size_t end = directory.size();
  for (;;) {
    const fsys::Made m = fsys::make_directory(here, directory.substr(0, end));
    if (!m.error) break;
    if (!m.parent_missing) return m.error;
    missing.push_back(end);
    end = parent_end(directory, end);
    if (end == 0) return m.error;
  }
  while (!missing.empty()) {
    if (const fsys::Made m = fsys::make_directory(here, directory.substr(0, missing.back()));
        m.error)
      return m.error;
    missing.pop_back();
  }
  return {};
}

std::string wjcc(std::string directory, std::string file_name, SystemError* error) {
  const SystemError e = ensure_dir(directory);
  if (error != nullptr) *error = e;
  directory += '\\';
  directory += file_name;
  return directory;
}
