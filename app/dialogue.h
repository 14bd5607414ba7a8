// The program's dialogue: it asks for a level count, a child count and a root, checks them
// and makes the tree.
#pragma once

#include <iosfwd>

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // some directories not made, or the output lost
inline constexpr int exit_usage = 2;    // a bad answer, or a tree that cannot be made

// Reads the answers from `in`, writes the questions to `out` and messages to `err`, and
// returns the exit status. Ctrl-C during the walk ends the process as interrupted.
int dialogue(std::istream& in, std::ostream& out, std::ostream& err);
