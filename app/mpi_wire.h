// What travels between the ranks of wtree-mpi: rank 0's work sent to every rank, and every
// rank's report gathered on rank 0. Both carry the encoding's number first, so that ranks of
// different builds stop at once rather than read each other's bytes wrongly.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/internal/packed.h"
#include "command_line.h"
#include "stall.h"
#include "tree/jobs.h"
#include "tree/plan.h"

class TreeSink;

// Rank 0's `packed` on every rank.
void broadcast(Packed& packed, int rank);
// Every rank's `p` on rank 0, in the order of the ranks (elsewhere: nothing).
std::vector<Packed> gather(Packed& p, int rank, int ranks);

// What rank 0 asks every rank to do: walk the tree (its part of it), check the root first, or
// end.
enum class Asked : std::uint64_t { end, walk, guard };

// One walk of the tree as every rank does its part.
struct Job {
  Plan plan;
  std::uint32_t jobs = 1;  // threads a rank
  Operation op = Operation::make;
  bool timed = true;        // each call's latency measured
  bool count_extra = true;  // checking counts what the plan does not name (lists the leaves)
  Order order;              // stat's
  std::uint32_t shift = 0;  // --rank-shift: whose subtrees a rank looks at
  bool alone = false;       // rank 0 walks the whole tree, the others nothing
  StallOptions stall;       // each rank watches its own part for progress
};

// Rank 0: sends what is asked, with the job (for `walk` and `guard`).
void send_asked(Asked asked, const Job& job, int rank);
// The other ranks: what rank 0 asked, and its job. A message of another build's stops the
// whole run (status 1) after a line on `err` that says so.
std::pair<Asked, Job> receive_asked(int rank, std::ostream& err);

// Every rank's `mine` (its report of its own part) merged into rank 0's `sink`; rank 0's own
// part is already there.
void gather_reports(const TreeSink& mine, TreeSink& sink, int rank, int ranks, std::ostream& err);
