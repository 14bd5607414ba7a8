// The tree made by one call: dfs makes, depth first, `levels` levels below `path`, every
// directory with n1 children (a count for the whole program, set once before), and gives what
// it could not make. One walk of the engine, without jobs, phases or options.
#pragma once

#include <cstdint>
#include <string>

#include "tree/sink.h"

extern std::int32_t n1;
Failures dfs(std::int32_t levels, std::string path, Ticker ticker = {});
