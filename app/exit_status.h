// The exit statuses of wtree and wtree-mpi.
#pragma once

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // some directories or files not made, or output lost
inline constexpr int exit_usage = 2;    // a bad answer or argument, or a tree that can't be made
// Not an exit status: the walk was stopped by Ctrl-C, and the process must end as interrupted
// (end_interrupted()) once the caller has put back what it changed.
inline constexpr int exit_interrupted = -1;
