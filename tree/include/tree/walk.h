// The walk of a planned tree by one thread: depth first in ascending index order, at any depth,
// from the root's open directory down, never through a link.
#pragma once

#include <cstdint>
#include <span>

#include "tree/plan.h"
#include "tree/sink.h"

// What a walk does to the planned tree: make it, check that it is there whole (verify: its
// files' bytes too), or remove it, deepest first; look at every entry alone (stat), or rename
// every leaf (or, with files, every file) to a sibling name and back (rename). Or one kind of
// operation alone, as metadata benchmarks time them: make the directories only (mkdir), make
// the files in leaves that are there (create), read every file back (read), remove the files
// only (unlink), or remove the directories only, deepest first (rmdir).
enum class Operation {
  make,
  check,
  verify,
  remove,
  stat,
  rename,
  mkdir,
  create,
  read,
  unlink,
  rmdir
};
inline constexpr std::size_t operations = 11;

// What a walk for `op` is: mkdir is a make and rmdir a remove of the tree without its files;
// every other operation is itself.
struct WalkOf {
  Plan plan;
  Operation op;
};
WalkOf walk_of(const Plan& plan, Operation op);
// Whether a walk for `op` has nothing to do: a phase of files (create, read, unlink) in a tree
// without files.
bool walks_nothing(const Plan& plan, Operation op);

// Walks the tree of `plan` for `op`, reporting to `sink`.
//
// Making: each directory with one system call while its path is short; a directory that can't
// be made is reported with its whole subtree, and the walk goes on beside it. Any depth the
// file system holds: deep paths are given relative to a deeper open directory. Checking: reports
// what is missing or wrong, reading each directory once (a listing) rather than asking after
// each entry. Removing: exactly the planned tree below the root, deepest first: only the names
// the plan gives; a directory that still holds anything else is left and reported; the root is
// left. No operation goes through a link below the root: a link in a directory's place is not
// made into, is no directory, and is left.
//
// With a `prefix` of child indices (fewer than the levels), the walk deals with one subtree
// alone: everything below the directory those indices name, which must exist already (made by
// a walk of the levels above), reached from the root one name at a time. So walks on separate
// threads and processes can share a tree between them (see jobs.h).
void walk_tree(const Plan& plan, Operation op, TreeSink& sink,
               std::span<const std::int64_t> prefix = {});
