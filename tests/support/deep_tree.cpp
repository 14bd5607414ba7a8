/*
 * Walks down and removes directory chains whose full path no single call would accept. Both
 * functions hold a descriptor for the directory they stand in and step by one name at a time, so
 * neither path lengths nor open descriptors add up with depth. entries_of() tells them what is
 * there and what can be entered.
 */
#include "tests/support/deep_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// With O_NOFOLLOW a symbolic link fails to open, so it counts as a plain entry: unlinked, never
// entered.
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

struct Entry {
  std::string name;
  bool directory;
};

// The entries of the open directory `fd`, without "." and "..".
std::vector<Entry> entries_of(int fd) {
  std::vector<Entry> out;
  // closedir() closes the descriptor it was given, so it gets a copy and `fd` stays usable.
  const int copy = dup(fd);
  DIR* d = copy < 0 ? nullptr : fdopendir(copy);
  if (d == nullptr) {
    if (copy >= 0) close(copy);
    return out;
  }
  // The copy shares its read position with `fd`; without this a second listing would start where
  // the last one ended.
  rewinddir(d);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const int child = openat(fd, name.c_str(), directory_flags);
    if (child >= 0) close(child);
    out.push_back({name, child >= 0});
  }
  closedir(d);
  return out;
}

}  // namespace

std::optional<std::size_t> chain_depth(const std::string& root, const std::string& name) {
  int fd = open(root.c_str(), directory_flags);
  if (fd < 0) return std::nullopt;
  std::size_t depth = 0;
  for (;;) {
    const auto entries = entries_of(fd);
    if (entries.empty()) break;
    if (entries.size() != 1 || entries[0].name != name || !entries[0].directory) {
      close(fd);
      return std::nullopt;
    }
    const int child = openat(fd, name.c_str(), directory_flags);
    close(fd);
    if (child < 0) return std::nullopt;
    fd = child;
    ++depth;
  }
  close(fd);
  return depth;
}

void remove_deep(const std::string& path) {
  int fd = open(path.c_str(), directory_flags);
  if (fd < 0) {
    unlink(path.c_str());
    return;
  }
  std::vector<std::string> names;  // the way down from `path`
  // For a/b below `path`, `names` grows to {a, b}; b is removed from a, then a from `path`, each
  // parent being listed afresh.
  for (;;) {
    const auto entries = entries_of(fd);
    bool descended = false;
    for (const auto& e : entries) {
      if (!e.directory) {
        unlinkat(fd, e.name.c_str(), 0);
        continue;
      }
      const int child = openat(fd, e.name.c_str(), directory_flags);
      if (child < 0) continue;
      close(fd);
      fd = child;
      names.push_back(e.name);
      descended = true;
      break;
    }
    if (descended) continue;
    if (names.empty()) break;
    // Empty now: up one level (our own tree: ".." is the way we came) and remove it.
    const int parent = openat(fd, "..", directory_flags);
    close(fd);
    if (parent < 0) return;
    fd = parent;
    unlinkat(fd, names.back().c_str(), AT_REMOVEDIR);
    names.pop_back();
  }
  close(fd);
  rmdir(path.c_str());
}
