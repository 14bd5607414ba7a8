// The dialogue: the three questions (levels, children, root) and the answers to them, read by
// the same rules as the same three values given on the command line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/system_error.h"
#include "tree/plan.h"

// Where the program talks: standard input, output and error, and the system's reason for the
// first write to standard output that failed (the stream fails from then on, so the moment it
// fails is the only one to take it).
struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  std::optional<SystemError> out_error;

  void check_output();
  // One line on standard error; the usage status.
  int refuse(const std::string& line);
};

// Sets up the console (size 50 × 25, title, bright white) when `console_effects`, asks the three
// questions on `io.out` and reads the answers from `io.in`: the tree, or nothing after saying
// on `io.err` what is wrong with an answer.
std::optional<Plan> ask_plan(Streams& io, bool console_effects);
// LEVELS CHILDREN ROOT from the command line, by the same rules; the root without the blanks
// around it, as a typed one.
std::optional<Plan> plan_from_values(Streams& io, const std::vector<std::string>& values);
