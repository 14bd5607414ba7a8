// The directory tree generator: a plan, its size, and the walk that makes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_error.h"

class Progress;

// What to make: `levels` levels below `root`, `children` subdirectories in every directory above
// the last level, named w1, w2, ... Names are put right after the root, so a root that ends with
// a separator gets the tree inside it, and one that doesn't gets names glued to its last part.
// With 0 levels the root alone is made; with no children, nothing.
struct Plan {
  std::int32_t levels = 0;  // zero or more
  std::int32_t children = 0;
  std::string root;
};

// The size of a tree before it is made, for checking that it can fit.
struct TreeSize {
  std::uint64_t directories = 0;  // directories to ensure, the root for 0 levels
  bool saturated = false;         // the count does not fit in 64 bits
  std::uint64_t below = 0;        // bytes that the deepest path adds to the root
};
TreeSize measure(const Plan& plan);

// What a walk could not make.
struct Failures {
  std::uint64_t count = 0;  // directories that do not exist afterwards (saturating)
  std::string first_path;   // the first of them, depth first, as the walk formed it
  SystemError first_error;  // and the system's reason
};

// Where a walk reports: each directory dealt with (made, found, or failed), which also tells the
// walk to stop after Ctrl-C, and each failure.
class TreeSink {
 public:
  explicit TreeSink(Progress* progress = nullptr) : progress_(progress) {}
  // `n` more directories dealt with. False once the walk must stop.
  bool done(std::uint64_t n);
  // `n` directories that will not exist, the first of them at `path`.
  void failed(std::string_view path, SystemError error, std::uint64_t n);
  const Failures& failures() const { return failures_; }

 private:
  Progress* progress_;
  Failures failures_;
};

// Makes the tree of `plan`, depth first in ascending index order, each directory with one system
// call while its path is short. A directory that can't be made is reported with its whole
// subtree, and the walk goes on beside it. Any depth the file system holds is made: deep paths
// are given relative to a deeper open directory.
void make_tree(const Plan& plan, TreeSink& sink);

// Ends of the directories named along `path`: the position after each run of separators ('\'
// or '/'; never the second byte of a two-byte character).
std::vector<std::size_t> directory_ends(std::string_view path);

// The generator in its first form: the child count is the program-wide n1.
extern std::int32_t n1;
Failures dfs(std::int32_t levels, std::string path, Progress* progress = nullptr);
