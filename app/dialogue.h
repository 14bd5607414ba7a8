// The program: the dialogue that asks for a level count, a child count and a root, or the same
// values from the command line; either way it checks them and makes the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

struct Options;
struct Plan;
class TreeSink;
enum class Operation;

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // some directories or files not made, or output lost
inline constexpr int exit_usage = 2;    // a bad answer or argument, or a tree that can't be made
// Not an exit status: the walk was stopped by Ctrl-C, and the process must end as interrupted
// (end_interrupted()) once the caller has put back what it changed.
inline constexpr int exit_interrupted = -1;

// Runs with `options`: without values, reads the answers from `in` and writes the questions to
// `out`; with them, asks nothing and is quiet on success. Messages go to `err`. Returns the
// exit status.
// `make`: what walks the tree (makes it once it is judged makeable, checks or removes it), in
// place of walk_tree_jobs (wtree-mpi shares it among processes); it reports to the sink as
// walk_tree_jobs does.
using MakeTree =
    std::function<void(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs)>;
int run_wtree(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
              const MakeTree& make = {});
// The dialogue alone, as without arguments.
int dialogue(std::istream& in, std::ostream& out, std::ostream& err);
