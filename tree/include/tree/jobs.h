// Walks of one tree shared among threads (--jobs) and processes (wtree-mpi): who takes which
// subtrees, and how their reports become one, the same as one walk's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tree/walk.h"

// The most threads a walk takes, and the jobs that say "choose by measuring" (--jobs auto):
// one worker at first, twice as many as long as the rate grows by more than a tenth (see
// Report::width for the one chosen).
inline constexpr std::uint32_t max_jobs = 256;
inline constexpr std::uint32_t auto_jobs = 0;
// --jobs auto splits the tree as for this many workers, and walks the few directories above
// the split with as many (threads that cost little where calls are quick, and spare a slow
// share the wait): subtrees enough below it to widen well past it by measuring.
inline constexpr std::uint32_t auto_split_jobs = 16;
// The workers the split is planned for and the levels above it are walked with: `jobs`, or for
// auto_jobs the width chosen (`chosen`, by the subtrees' walk before: removing), else
// auto_split_jobs.
std::uint32_t level_jobs(std::uint32_t jobs, std::uint32_t chosen = 0);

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

// The order the stat operation looks at the entries in: depth first, or shuffled from `seed`
// (the same order for the same seed).
struct Order {
  bool random = false;
  std::uint64_t seed = 0;
};

// walk_tree with up to `jobs` threads: the same tree and the same failures (the exact counts,
// and as the first the one first in depth-first order). The sink's progress is shared by all
// workers; after Ctrl-C each stops at its next check. Removing takes the subtrees first and the
// levels above them afterwards, deepest first. `order`: for stat.
void walk_tree_jobs(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs,
                    const Order& order = {});

// Stat in a random order, shared among `jobs` threads and the processes of `ranks`: the
// shuffled entries in blocks of a few thousand, block b taken by the rank `b mod ranks`.
void look_in_random_order(const Plan& plan, TreeSink& sink, std::uint32_t jobs, std::uint64_t seed,
                          std::uint32_t rank = 0, std::uint32_t ranks = 1);

// The two steps of walk_tree_jobs, for processes that share a tree (wtree-mpi). Subtrees are
// numbered from 0 in depth-first order. walk_levels walks the levels down to the split and
// returns the subtrees whose top directory failed (in order), whose failures it has reported
// whole. walk_subtrees walks the subtrees numbered i with i mod `ranks` == `rank`, passing over
// `skip` (in order). Either reports to `sink` the failures of its own part alone. Removing
// takes the subtrees first (with nothing to skip), then the levels, deepest first (walk_levels
// returns nothing then).
std::vector<std::uint64_t> walk_levels(const Plan& plan, Operation op, TreeSink& sink,
                                       std::uint32_t jobs, const Split& split);
void walk_subtrees(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs,
                   const Split& split, std::uint32_t rank, std::uint32_t ranks,
                   std::span<const std::uint64_t> skip);
// How many of `pieces` numbered from 0 are `rank`'s of `ranks` when rank r takes those numbered
// r, r + ranks, ...: the subtrees walk_subtrees walks (those in `skip` included), the blocks of
// the random order.
std::uint64_t owned_pieces(std::uint64_t pieces, std::uint32_t rank, std::uint32_t ranks);
