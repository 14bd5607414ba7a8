// What a walk reports: what it did of the tree (Tally), what it could not do (Failures, the
// first in the walk's order), its operations by kind with their latencies (Meter), and when its
// workers ended. One value for a worker's part, a rank's share and a whole walk alike, merged by
// one function and handed between threads and between processes in one encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/system_error.h"
#include "tree/meter.h"

// Why a file or directory is not what the plan wants, beyond what the system says.
struct Problem {
  enum Kind {
    by_system,    // the system's error says it (missing, not a directory, ...)
    not_regular,  // something else than a regular file stands at a file's place
    wrong_size,   // a file of `size` bytes where the plan wants `wanted`
    wrong_data,   // a file whose bytes differ from `offset` on
    moved,        // a directory the walk left was not where it left it when it came back
  } kind = by_system;
  std::uint64_t size = 0, wanted = 0;  // wrong_size
  std::uint64_t offset = 0;            // wrong_data
};

// What a walk could not do: make, find whole, or remove.
struct Failures {
  std::uint64_t count = 0;  // directories not made, missing or wrong, or left (saturating)
  std::uint64_t files = 0;  // files (saturating)
  std::string first_path;   // the first of them, file or directory, in the walk's order
  SystemError first_error;  // and the system's reason
  Problem first_problem;    // or why else
  // Where it stands in the tree: its child indices from the root, and for a file its number
  // after its leaf's. Depth-first order is the order of these sequences, a directory before
  // what is below it, so walks of parts of a tree can tell whose failure comes first.
  std::vector<std::int64_t> first_at;
  bool any() const { return count != 0 || files != 0; }
};

// What walks did of what the tree wants, by what each directory and file came to. A file cut
// short by Ctrl-C is none of these; what failed is in Failures.
struct Tally {
  std::uint64_t made_directories = 0, made_files = 0;  // making: new, or a file written anew
  // Making: there already (a file of the right size); checking: there whole.
  std::uint64_t found_directories = 0, found_files = 0;
  std::uint64_t removed_directories = 0, removed_files = 0;
  std::uint64_t missing_directories = 0, missing_files = 0;  // removing: not there
  std::uint64_t extra = 0;  // checking: entries in the tree's directories that it does not name
  // Directories and files dealt with, whatever became of them.
  std::uint64_t dealt_with() const;
};

// When one worker (a thread, or an MPI rank's thread) ended its part of a walk, and how much
// it dealt with.
struct WorkerTime {
  std::uint32_t rank = 0, thread = 0;
  std::uint64_t items = 0;  // directories and files dealt with
  double seconds = 0;       // from the walk's start to the worker's end
};

// The processor time that a walk's processes used, in nanoseconds: in user mode and in the
// system, all threads, added over the ranks.
struct CpuTime {
  std::uint64_t user_ns = 0, system_ns = 0;
};

// One rank's own operations in a walk shared among ranks: its counts and latencies, apart from
// the others'.
struct RankPart {
  std::uint32_t rank = 0;
  Meter meter;
};

struct Report {
  Tally tally;
  Failures failures;
  Meter meter;
  std::vector<WorkerTime> workers;
  std::uint32_t width = 0;  // --jobs auto: the width chosen by measuring (0: none)
  CpuTime cpu;
  std::vector<RankPart> ranks;  // under MPI: each rank's own part (rank 0's report has all)

  // Takes in the report of another part of the same walk: counts add (saturating), histograms
  // add exactly, a worker's entries add up, the widest width stays, and the first failure is
  // the one first in depth-first order, or, with `deepest_first` (removing meets a directory
  // after what is below it), the one deepest first.
  void merge(const Report& other, bool deepest_first = false);
  // The same report with its workers numbered as the threads of `rank`.
  void of_rank(std::uint32_t rank);
};

// A report as bytes and back: every field, exactly. decode gives nothing for bytes that are not
// a whole report of this encoding (another build's, or cut short).
std::vector<char> encode(const Report& report);
std::optional<Report> decode(std::span<const char> bytes);
