// Helpers shared by the geometry and label operations; not part of the public toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace geometry {

// Centre column: half the foreground window's width in cells, 0 when it can't be read.
std::int64_t centre_column();
// The pointer as `wz` computes it (pointer_cell: client area, in cells), or nothing when the
// pointer or a usable font can't be read.
struct Cell {
  std::int64_t row, column;
  bool operator==(const Cell&) const = default;
};
std::optional<Cell> pointer(bool to_client, bool in_cells);
std::optional<Cell> pointer_cell();
// Columns a text takes on the screen (its bytes on Windows).
std::int64_t width(std::string_view text);
// 32-bit signed arithmetic that wraps instead of overflowing.
inline std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(v); }

}  // namespace geometry
