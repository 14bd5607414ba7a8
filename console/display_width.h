// The columns that text takes in a terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace term {

// Columns that UTF-8 text takes in a terminal: wide (East Asian) characters two, combining
// marks and controls none, every byte of malformed UTF-8 one.
std::size_t display_width(std::string_view text);

}  // namespace term
