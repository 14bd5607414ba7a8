// Files and directories for tests, on every platform.
#pragma once

#include <string>
#include <vector>

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);

// A fresh, empty temporary directory, removed with its contents on destruction.
class TempDir {
 public:
  // `for_every_user`: a directory that any user may pass through (mode 0755, and every
  // directory above it searchable by all), for tests whose children change user: $TMPDIR may
  // lie below a directory only its owner may enter (root's home, a mktemp -d).
  explicit TempDir(bool for_every_user = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The fields that a document (docs/results.md) lists in the first table of the section whose
// heading begins with `heading`, in order: each name in backquotes in a row's first cell, ".x"
// after "a.b.c" standing for "a.b.x".
std::vector<std::string> documented_fields(const std::string& document, const std::string& heading);

// Every entry below `root`, relative and sorted, directories ending with '/'.
std::vector<std::string> list_tree(const std::string& root);
