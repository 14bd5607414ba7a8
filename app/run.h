// Running wtree: the tree from the dialogue or the command line, then the operation the options
// ask for (make, a dry run, check, verify, remove, or timed phases), its report and its status.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "exit_status.h"

struct Options;
struct Plan;
class TreeSink;
enum class Operation;

// What walks the tree for an operation, reporting to `sink` as walk_tree_jobs does; wtree-mpi
// gives one that shares the walk among processes.
using WalkTree =
    std::function<void(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs)>;

// Asked once a run, before its first walk and after every refusal and up-front judgement, with
// the operation of that walk: false ends the run with status 1 before any work, having said why.
// wtree-mpi checks there that every rank sees rank 0's file system at the root.
using BeforeWork = std::function<bool(const Plan& plan, Operation op)>;

// Runs with `options`: without values, reads the answers from `in` and writes the questions to
// `out`; with them, asks nothing and is quiet on success. Messages go to `err`. Returns the
// exit status. `walk`: in place of walk_tree_jobs.
int run_wtree(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
              const WalkTree& walk = {}, const BeforeWork& before_work = {});
// The dialogue alone, as without arguments.
int dialogue(std::istream& in, std::ostream& out, std::ostream& err);
