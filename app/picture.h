// A picture of a run (--svg): the rate of each kind of operation over time, phase by phase and
// iteration by iteration, in steps held over each sampling interval on a logarithmic scale, and
// each phase's and kind's latency percentiles from the shortest call to the longest, as one
// self-contained SVG with axes, units, legends, and the label and the command as its title.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phases.h"

class Picture {
 public:
  // One sample: when it was taken and when its phase began (seconds since the run began), the
  // phase and iteration, each kind's count so far in the phase.
  struct Sample {
    double seconds = 0, began = 0;
    std::string phase;
    std::uint32_t iteration = 0;
    std::array<std::uint64_t, op_kinds> counts{};
  };
  struct Point {
    double seconds = 0;
    std::array<std::uint64_t, op_kinds> counts{};
  };
  // One phase's iteration: where it began and its samples in time order. Counts, not rates,
  // so that dropping samples leaves the rates between those kept exact.
  struct Stretch {
    std::string phase;
    std::uint32_t iteration = 0;
    double began = 0;
    std::vector<Point> points;    // one in `skip` of those seen
    std::optional<Point> latest;  // the newest, when not among them: where the stretch ends
    std::size_t seen = 0, skip = 1;
  };
  // Memory stays bounded: a stretch keeps at most `most_a_stretch` points (past that, every
  // other one goes); past `most_points` in all, every stretch keeps half as many (down to
  // `least_a_stretch`), and then every other iteration goes.
  static constexpr std::size_t most_a_stretch = 512, least_a_stretch = 16, most_points = 1 << 15;

  // Taken from the sampler's thread while the run goes on; the picture is drawn from another.
  void add(const Sample& s);

  // The SVG text, in the encoding of the program's texts (declared in its prolog), titled
  // `title` (its lines) with `command` under them; `iterations` as planned.
  std::string svg(const std::vector<std::string>& title, std::string_view command,
                  const PhaseSummary& summary, const std::vector<Operation>& order,
                  std::uint32_t iterations) const;

 private:
  void keep_within_bounds();

  mutable std::mutex mutex_;  // the samples
  std::vector<Stretch> stretches_;
  std::size_t points_ = 0, per_stretch_ = most_a_stretch;
  std::uint32_t every_ = 1;  // the iterations kept: 1, 1 + every_, 1 + 2 every_, ...
};
