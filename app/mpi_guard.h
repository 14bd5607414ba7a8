// wtree-mpi's check, before any work, that every rank sees rank 0's file system at the root.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "command_line.h"
#include "tree/plan.h"

// The check that every rank sees rank 0's file system at the root, before any work: a rank on a
// machine whose ROOT is a directory of its own (a node-local /scratch/t that already holds the
// tree's top) would otherwise make, check or remove its share there and report success. Rank 0
// leaves a mark that only it can have made, a file named after a random token of this run and
// holding it, in the directory the tree's first names go in (made first when making); every
// other rank reads it through its own ROOT. One create, one read a rank and one removal: the
// mark is gone before the first walk, so checking never counts it and removing never finds it.
// A name never used before is also one no client of a network file system has cached as
// missing. It cannot tell a copy of the whole mount that holds the token too.
namespace guard {

// What rank 0 decided: go on, go on alone (no root: rank 0 walks the whole tree), or refuse.
enum class Decided : std::uint64_t { go, alone, refused };

// Called by every rank with the same plan; on rank 0 says why when it refuses. Ranks other
// than 0 read the mark and send what they saw: the one report is rank 0's.
Decided check(const Plan& plan, Operation op, int rank, std::ostream& err, int ranks);

}  // namespace guard
