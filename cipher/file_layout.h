// Inside the cipher: where the file container puts a file's bytes in its working area.
#pragma once

#include <cstddef>

namespace jami_detail {

// An envelope is its text and six bytes more, and the text sits at byte 3 of it: a file being
// encrypted is read to there, with room for the three bytes behind it.
constexpr std::size_t envelope_growth = 6;
constexpr std::size_t text_offset = 3;
// The first size of an area for an input whose size is not known ahead (a pipe); it doubles.
// Small, so that a few bytes from a pipe fit on a nearly full disk.
constexpr std::size_t first_guess = std::size_t{64} << 10;
// A second thread makes the pages of the area this far ahead of the reads, for inputs (or,
// from a pipe, areas) of at least `pages_ahead_from` bytes.
constexpr std::size_t pages_ahead = std::size_t{32} << 20;
constexpr std::size_t pages_ahead_from = std::size_t{16} << 20;

}  // namespace jami_detail
