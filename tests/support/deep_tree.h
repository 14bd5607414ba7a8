// Directory trees deeper than any one path may be (POSIX systems): looked at and removed one
// directory at a time, relative to open descriptors.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// How many directories deep the chain of single subdirectories named `name` below `root` goes,
// or nothing when some directory on the way holds anything else.
std::optional<std::size_t> chain_depth(const std::string& root, const std::string& name);

// Removes `path` and everything below it, however deep.
void remove_deep(const std::string& path);
