// What the phases' lines, table and results files work their figures out with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tree/meter.h"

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

inline bool moves_bytes(Op op) { return op == Op::write || op == Op::read; }
