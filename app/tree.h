// The directory tree generator: a plan, its size, and the walk that makes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_error.h"

class Progress;

// What to make: `levels` levels below `root`, `children` subdirectories in every directory above
// the last level, named w1, w2, ... Names are put right after the root, so a root that ends with
// a separator gets the tree inside it, and one that doesn't gets names glued to its last part.
// With 0 levels the root alone is made; with no children, nothing. Every leaf (the root, with 0
// levels) gets `files` regular files f1, f2, ... of `file_size` bytes: written, or holes when
// `sparse`.
struct Plan {
  std::int32_t levels = 0;  // zero or more
  std::int32_t children = 0;
  std::string root;
  std::int32_t files = 0;  // zero or more
  std::uint64_t file_size = 0;
  bool sparse = false;
};

// The size of a tree before it is made, for checking that it can fit.
struct TreeSize {
  std::uint64_t directories = 0;  // directories to ensure, the root for 0 levels
  bool saturated = false;         // a count does not fit in 64 bits
  std::uint64_t below = 0;        // bytes that the deepest directory's path adds to the root
  std::uint64_t files = 0;        // regular files in all (saturating)
  std::uint64_t bytes = 0;        // their sizes added up (saturating)
  std::uint64_t file_name = 0;    // bytes of the longest file name, "f" and its number
  // Directories and files: what a walk deals with one by one.
  std::uint64_t items() const;
};
TreeSize measure(const Plan& plan);

// What a walk could not make.
struct Failures {
  std::uint64_t count = 0;  // directories that do not exist afterwards (saturating)
  std::uint64_t files = 0;  // files that do not (saturating)
  std::string first_path;   // the first of them, file or directory, depth first, as formed
  SystemError first_error;  // and the system's reason
};

// Where a walk reports: each directory or file dealt with (made, found, or failed), which also
// tells the walk to stop after Ctrl-C, and each failure.
class TreeSink {
 public:
  explicit TreeSink(Progress* progress = nullptr) : progress_(progress) {}
  // `n` more directories or files dealt with. False once the walk must stop.
  bool done(std::uint64_t n);
  // `n` directories and `files` files that will not exist, the first of them at `path`.
  void failed(std::string_view path, SystemError error, std::uint64_t n, std::uint64_t files = 0);
  const Failures& failures() const { return failures_; }

 private:
  Progress* progress_;
  Failures failures_;
};

// Makes the tree of `plan`, depth first in ascending index order, each directory with one system
// call while its path is short. A directory that can't be made is reported with its whole
// subtree, and the walk goes on beside it. Any depth the file system holds is made: deep paths
// are given relative to a deeper open directory.
//
// With a `prefix` of child indices (fewer than the levels), the walk makes one subtree alone:
// everything below the directory those indices name, which must exist already (made by a walk
// of the levels above). So walks on separate threads can share a tree between them.
void make_tree(const Plan& plan, TreeSink& sink, std::span<const std::int64_t> prefix = {});

// Ends of the directories named along `path`: the position after each run of separators ('\'
// or '/'; never the second byte of a two-byte character).
std::vector<std::size_t> directory_ends(std::string_view path);

// The generator in its first form: the child count is the program-wide n1.
extern std::int32_t n1;
Failures dfs(std::int32_t levels, std::string path, Progress* progress = nullptr);
