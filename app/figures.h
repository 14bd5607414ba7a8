// What the phases' lines, table and results files work their figures out with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tree/meter.h"
#include "tree/walk.h"

inline constexpr double mib = 1024.0 * 1024.0;

inline double per_second(double amount, double seconds) {
  return seconds > 0 ? amount / seconds : 0;
}

// Microseconds from nanoseconds.
inline double us(std::uint64_t ns) { return static_cast<double>(ns) / 1000.0; }

// The kinds of operation a phase did, in their order.
template <class Each>
void each_op(const Meter& meter, Each each) {
  for (std::size_t k = 0; k < op_kinds; ++k) {
    const Op op = static_cast<Op>(k);
    if (meter[op].happened()) each(op, meter[op]);
  }
}

inline bool moves_bytes(Op op) { return op == Op::create || op == Op::read; }

// The kind a phase is named for, as metadata benchmarks name their phases (mkdir, create,
// stat, read, rename, unlink, rmdir); nothing for a phase of several kinds (make, check,
// verify, remove).
std::optional<Op> phase_kind(Operation phase);

// What a kind's rate in one phase is over: for the kind the phase is named for, the phase's
// seconds; for any other (the openings and looks on the way down, or the kinds of a phase of
// several), its own busy time: its calls' time over the workers that made them, so that no
// kind is rated by a time others spent. Unknown (nothing) for busy time when the calls were not
// timed.
struct Rate {
  std::optional<double> seconds;
  bool busy = false;  // over its own busy time, not the phase's
  // An amount (the count, MiB) a second: nothing when the time is unknown.
  std::optional<double> of(double amount) const {
    if (!seconds) return std::nullopt;
    return per_second(amount, *seconds);
  }
};
Rate kind_rate(Operation phase, Op op, const OpStats& s, double seconds, std::size_t workers);
