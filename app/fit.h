// Whether a tree can be made at all, judged before anything is made.
#pragma once

#include <optional>
#include <string>

#include "app/fs.h"
#include "app/tree.h"

// What the judgement rests on, and its outcome.
struct Fit {
  std::uint64_t deepest = 0;  // length of the deepest path, file or directory, as the system
                              // counts it (bytes on POSIX, characters on Windows)
  std::optional<tree_fs::Capacity> capacity;  // of the file system that holds the tree
  std::uint64_t bytes = 0;  // space the tree takes at least: its files' data, rounded up to the
                            // allocation unit; one unit a directory and file where the file
                            // system counts no inodes; sparse files take no data
  std::optional<std::string> refusal;  // why the tree can't be made
};

// `n` in digits, "at least n" when a count of the tree passed 64 bits (`saturated`).
std::string count_text(std::uint64_t n, bool saturated);

// The directory whose absence means that the tree has not been begun: the root, or, when the
// names are glued to the root, the first child.
std::string top_of(const Plan& plan);

// Judges the tree of `plan`. Refused: a deepest path longer than the system can address; more
// directories and files than the file system can ever hold (its inodes, its space, the files a
// volume can hold); and, for a tree not begun yet, more than it has free. A tree begun before
// (its top directory exists) is not judged by what is free: a rerun makes what is missing and
// reports what it could not.
Fit judge(const Plan& plan, const TreeSize& size);
inline std::optional<std::string> refusal(const Plan& plan, const TreeSize& size) {
  return judge(plan, size).refusal;
}

// For a dry run: what the system tells, without anything made, of where the walk would fail
// first: a root (or the first child) that is no directory, a dangling link or a loop in its
// place, or a directory that the first missing one can't be made in. One line, or nothing.
std::optional<std::string> first_obstacle(const Plan& plan, const TreeSize& size);
