// The directory tree generator.
#pragma once

#include <cstdint>
#include <string>

#include "app/progress.h"
#include "console/console.h"

// The child count: how many subdirectories every directory of the tree receives.
extern std::int32_t n1;

// What the generator could not create.
struct TreeReport {
  std::uint64_t failed = 0;  // directories that do not exist afterwards (saturating)
  std::string first_path;    // the first directory that could not be made
  SystemError first_error;
};

// Generates the tree of `levels` levels with `n1` children per directory below `path`:
// children are named w1, w2, ... and their paths end with a backslash. Depth first, in
// ascending index order. `levels` must be zero or more. A `progress` is told of every
// directory done, and the walk stops early when it says so (Ctrl-C).
TreeReport dfs(std::int32_t levels, std::string path, Progress* progress = nullptr);

// The size of a tree before it is made, for checking that it can fit.
struct TreePlan {
  std::uint64_t directories = 0;   // directories to ensure, the root for a level count of 0
  bool saturated = false;          // the count does not fit in 64 bits
  std::uint64_t deepest_path = 0;  // bytes in the longest directory path
};
TreePlan plan_tree(std::int32_t levels, std::int32_t children, std::uint64_t root_length);
