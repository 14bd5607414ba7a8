// The generator in its first form: dfs makes the tree of `levels` levels below `path`, with the
// program-wide child count n1, which the dialogue (or the command line) sets once.
#pragma once

#include <cstdint>
#include <string>

#include "tree/sink.h"

extern std::int32_t n1;
Failures dfs(std::int32_t levels, std::string path, Ticker ticker = {});
