// Whether a tree can be made at all, judged before anything is made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/internal/system_facts.h"
#include "base/system_error.h"
#include "tree/plan.h"

// Why a tree can't be made, with the two numbers its message gives: what the tree needs and
// the limit it passes.
struct Refusal {
  enum Kind {
    path_too_long,             // characters in the deepest path; the system's limit
    beyond_file_system,        // (none); the most directories and files the file system holds
    too_many_for_free_inodes,  // (none); the free inodes
    too_little_space,          // directories only: a directory's least size; free bytes
    space_beyond_file_system,  // with files: bytes the tree takes at least; all bytes
    too_little_free_space,     // with files: bytes the tree takes at least; free bytes
    file_too_large,            // a file's size; the largest file the file system takes
  } kind;
  std::uint64_t needed = 0, limit = 0;
};

// What the judgement rests on, and its outcome.
struct Fit {
  std::uint64_t deepest = 0;  // length of the deepest path, file or directory, as the system
                              // counts it (bytes on POSIX, characters on Windows)
  std::optional<fsys::Capacity> capacity;  // of the file system that holds the tree
  std::uint64_t bytes = 0;  // space the tree takes at least: its files' data, rounded up to the
                            // allocation unit; one unit a directory and file where the file
                            // system counts no inodes; sparse files take no data
  std::optional<Refusal> refusal;  // why the tree can't be made
};

// Judges the tree of `plan`. Refused: a deepest path longer than the system can address; more
// directories and files than the file system can ever hold (its inodes, its space, the files a
// volume can hold), or files larger than it takes; and, for a tree not begun yet, more than it
// has free. A tree begun before
// (its top directory exists) is not judged by what is free: a rerun makes what is missing and
// reports what it could not.
Fit judge(const Plan& plan, const TreeSize& size);

// Where the walk would fail first, as far as the system tells without anything made: a root (or
// first child) that is no directory, a dangling link or a loop in its place, or a directory that
// the first missing one can't be made in. For a dry run.
struct Obstacle {
  std::string path;  // the directory that could not be made, as the plan forms it
  SystemError error;
};
std::optional<Obstacle> first_obstacle(const Plan& plan, const TreeSize& size);
