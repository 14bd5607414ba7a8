// The walk of a planned tree: depth first in ascending index order, at any depth, on one
// thread or shared among jobs and processes; what it reports, and the tree's first form (dfs).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal/saturating.h"
#include "base/system_error.h"
#include "tree/plan.h"

// What a walk does to the planned tree: make it, check that it is there whole (verify: its
// files' bytes too), or remove it, deepest first.
enum class Operation { make, check, verify, remove };

// Why a file is not what the plan wants, beyond what the system says.
struct Problem {
  enum Kind {
    by_system,    // the system's error says it (missing, not a directory, ...)
    not_regular,  // something else than a regular file stands at a file's place
    wrong_size,   // a: its size, b: the plan's
    wrong_data,   // a: the first byte that differs
    moved,        // a directory the walk left was not where it left it when it came back
  } kind = by_system;
  std::uint64_t a = 0, b = 0;
};

// What a walk could not do: make, find whole, or remove.
struct Failures {
  std::uint64_t count = 0;  // directories not made, missing or wrong, or left (saturating)
  std::uint64_t files = 0;  // files (saturating)
  std::string first_path;   // the first of them, file or directory, depth first, as formed
  SystemError first_error;  // and the system's reason
  Problem first_problem;    // or why else
  // Where it stands in the tree: its child indices from the root, and for a file its number
  // after its leaf's. Depth-first order is the order of these sequences, a directory before
  // what is below it, so walks of parts of a tree can tell whose failure comes first.
  std::vector<std::int64_t> first_at;
};

// What walks did and what they found, of what the tree wants. Making: a directory or a file of
// the right size is found, one written anew (even over one of the wrong size) made, one cut
// short by Ctrl-C neither. Checking: what is there whole is found. Removing: what was removed
// is made (undone), what was gone already found.
struct Tally {
  std::uint64_t made_directories = 0, made_files = 0;    // saturating
  std::uint64_t found_directories = 0, found_files = 0;  // saturating
  std::uint64_t extra = 0;  // checking: entries in the tree's directories that it does not name
  void add(const Tally& other);
};

// Where a walk tells how far it is, and learns that it must stop (Ctrl-C): plain functions on
// a context, so that the engine knows nothing of the program that shows a progress line.
// Workers on several threads call them at once.
struct Ticker {
  void* context = nullptr;
  bool (*advance)(void* context, std::uint64_t n) = nullptr;  // `n` more done; false: stop
  bool (*stop_now)(void* context) = nullptr;                  // looked at now
};

// Where a walk reports: each directory or file dealt with (made, found, or failed), which also
// tells the walk to stop after Ctrl-C, and each failure.
class TreeSink {
 public:
  explicit TreeSink(Ticker ticker = {}) : ticker_(ticker) {}
  // `n` more directories or files dealt with. False once the walk must stop.
  bool done(std::uint64_t n);
  // `n` directories and `files` files that will not exist, the first of them at `path`, which
  // stands at `at` in the tree (see Failures::first_at).
  void failed(std::string_view path, SystemError error, std::uint64_t n, std::uint64_t files = 0,
              std::span<const std::int64_t> at = {}, Problem problem = {});
  const Failures& failures() const { return failures_; }
  // A directory or file of the tree that is there now: `found` there already, else made.
  void dealt_with_directory(bool found) {
    ++(found ? tally_.found_directories : tally_.made_directories);
  }
  void dealt_with_file(bool found) { ++(found ? tally_.found_files : tally_.made_files); }
  // `directories` and `files` found all at once (removing: a subtree not there).
  void found(std::uint64_t directories, std::uint64_t files) {
    tally_.found_directories = add_sat(tally_.found_directories, directories);
    tally_.found_files = add_sat(tally_.found_files, files);
  }
  void extra(std::uint64_t n) { tally_.extra += n; }
  const Tally& tally() const { return tally_; }
  const Ticker& ticker() const { return ticker_; }
  // Whether the walk must stop, looked at now rather than at the next check.
  bool stop_now();
  // Also collect the last index of every failure's place into `last` (for a walk of one level,
  // whose failures are all siblings).
  void collect_last_indices(std::vector<std::int64_t>* last) { last_ = last; }
  // Takes in what another sink of the same tree collected: counts added, the first failure the
  // one first in depth-first order (deepest first, once asked: removing meets a directory after
  // what is below it).
  void merge(const Failures& other, const Tally& tally = {});
  void deepest_first() { deepest_first_ = true; }
  // `n` more directories and `files` files that will not exist, below the last failure.
  void passed_over(std::uint64_t n, std::uint64_t files);

 private:
  Ticker ticker_;
  Failures failures_;
  Tally tally_;
  std::vector<std::int64_t>* last_ = nullptr;
  bool deepest_first_ = false;
};

// Makes the tree of `plan`, depth first in ascending index order, each directory with one system
// call while its path is short. A directory that can't be made is reported with its whole
// subtree, and the walk goes on beside it. Any depth the file system holds is made: deep paths
// are given relative to a deeper open directory.
//
// With a `prefix` of child indices (fewer than the levels), the walk makes one subtree alone:
// everything below the directory those indices name, which must exist already (made by a walk
// of the levels above). So walks on separate threads can share a tree between them.
//
// Checking walks the same tree and reports what is missing or wrong, reading each directory
// once (a listing) rather than asking after each entry. Removing removes exactly the planned
// tree below the root, deepest first, never through a link: only the names the plan gives,
// and a directory that still holds anything else is left and reported; the root is left.
void walk_tree(const Plan& plan, Operation op, TreeSink& sink,
               std::span<const std::int64_t> prefix = {});
inline void make_tree(const Plan& plan, TreeSink& sink, std::span<const std::int64_t> prefix = {}) {
  walk_tree(plan, Operation::make, sink, prefix);
}

// How `jobs` workers share a tree: each takes whole subtrees, those below the directories at
// `depth`, the shallowest depth with at least 4 x jobs of them (or the deepest above the leaves
// when none has), so that free workers always find work. The levels down to `depth` are made
// first, a directory's children always by one worker: the system serialises creation within
// one directory, so workers sharing a parent would only wait on each other. Depth 0: one walk.
struct Split {
  std::int32_t depth = 0;
  std::uint64_t subtrees = 0;  // children^depth
};
Split split_tree(const Plan& plan, std::uint32_t jobs);

// make_tree with up to `jobs` threads: the same tree and the same failures (the exact counts,
// and as the first the one first in depth-first order). The sink's progress is shared by all
// workers; after Ctrl-C each stops at its next check. One path buffer per worker.
// Checking and removing share the tree the same way; removing takes the subtrees first and the
// levels above them afterwards, deepest first.
void walk_tree_jobs(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs);
inline void make_tree_jobs(const Plan& plan, TreeSink& sink, std::uint32_t jobs) {
  walk_tree_jobs(plan, Operation::make, sink, jobs);
}

// The two steps of make_tree_jobs, for processes that share a tree (wtree-mpi). Subtrees are
// numbered from 0 in depth-first order. make_levels makes the levels down to the split and
// returns the subtrees whose top directory failed (in order), whose failures it has reported
// whole. make_subtrees makes the subtrees numbered i with i mod `ranks` == `rank`, passing over
// `skip` (in order). Either reports to `sink` the failures of its own part alone.
// Checking goes the same way; removing takes the subtrees first (with nothing to skip), then
// the levels, deepest first (walk_levels returns nothing then).
std::vector<std::uint64_t> walk_levels(const Plan& plan, Operation op, TreeSink& sink,
                                       std::uint32_t jobs, const Split& split);
void walk_subtrees(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs,
                   const Split& split, std::uint32_t rank, std::uint32_t ranks,
                   std::span<const std::uint64_t> skip);
inline std::vector<std::uint64_t> make_levels(const Plan& plan, TreeSink& sink, std::uint32_t jobs,
                                              const Split& split) {
  return walk_levels(plan, Operation::make, sink, jobs, split);
}
inline void make_subtrees(const Plan& plan, TreeSink& sink, std::uint32_t jobs, const Split& split,
                          std::uint32_t rank, std::uint32_t ranks,
                          std::span<const std::uint64_t> skip) {
  walk_subtrees(plan, Operation::make, sink, jobs, split, rank, ranks, skip);
}
// How many subtrees make_subtrees gives `rank` of `ranks`, those in `skip` included.
std::uint64_t owned_subtrees(const Split& split, std::uint32_t rank, std::uint32_t ranks);

// The generator in its first form: the child count is the program-wide n1.
extern std::int32_t n1;
Failures dfs(std::int32_t levels, std::string path, Ticker ticker = {});
