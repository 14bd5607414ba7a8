// The engine's judgements of a tree, in the program's words.
#pragma once

#include <cstdint>
#include <string>

#include "dialogue.h"
#include "tree/fit.h"
#include "tree/plan.h"

// `n` in digits, "at least n" when a count of the tree passed 64 bits (`saturated`).
std::string count_text(std::uint64_t n, bool saturated);

// One line: why the tree of `size` can't be made.
std::string refusal_text(const Refusal& refusal, const TreeSize& size);
// One line: where the walk would fail, and the system's reason.
std::string obstacle_text(const Obstacle& obstacle);

// The dry run: the plan's counts and what the place can take on `io.out` (`asked`: after the
// dialogue's last prompt), then whether it fits; a refusal's reason on `io.err` (status 2).
int show_plan(Streams& io, bool asked, const Plan& plan, const TreeSize& size, const Fit& fit);
