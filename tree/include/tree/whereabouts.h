// Where the walks of this process are: the directory each walking thread is at, written by the
// walk before it acts there and read by a watchdog on another thread, which says where a walk
// that makes no progress waits (a stalled file system). One small slot a thread, its bytes
// relaxed atomics: a read while the path changes may show a mix of the two, never fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace whereabouts {

// This thread's walk is at `path` now (its last bytes kept when it is long). `unchanged`: how
// many of its first bytes are those said last time (a sibling after a sibling: all but the last
// name), which are not written again.
void here(std::string_view path, std::size_t unchanged = 0);
// This thread's walk is over: its slot is free.
void gone();
// Where every walking thread is.
std::vector<std::string> all();

}  // namespace whereabouts
