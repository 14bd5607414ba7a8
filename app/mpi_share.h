// Every rank's part of one walk of wtree-mpi: rank 0 walks the levels down to the split, the
// ranks the subtrees numbered i with i mod ranks == rank (each with the job's threads), and
// every rank's report ends up in rank 0's sink.
#pragma once

#include <iosfwd>

#include "mpi_wire.h"

class TreeSink;

// `sink` is rank 0's, which ends up with every rank's report; on the other ranks it only
// counts (for the stall watch).
void walk_share(const Job& job, TreeSink& sink, int rank, int ranks, std::ostream& err);
