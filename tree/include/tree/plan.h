// What a tree is before it is made: its plan, its size, and where its names go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The directory whose absence means that the tree has not been begun: the root, or, when the
// names are glued to the root, the first child.
std::string top_of(const Plan& plan);
