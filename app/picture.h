// A picture of a run (--svg): the rate of each kind of operation over time, phase by phase and
// iteration by iteration, from the same samples as the live CSV, and each kind's latency
// percentiles, as one self-contained SVG with axes, units, a legend, and the label and the
// command as its title.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "phases.h"

class Picture {
 public:
  // One sample: the seconds since the run began, the phase and iteration, each kind's rate.
  struct Sample {
    double seconds = 0;
    std::string phase;
    std::uint32_t iteration = 0;
    std::array<double, op_kinds> rate{};
  };
  // Kept in memory: past this many, every other one is dropped (the picture's width is what it
  // can show), so a run of any length keeps a bounded amount.
  static constexpr std::size_t most_samples = 4096;
  // Taken from the sampler's thread while the run goes on; the picture is drawn from another.
  void add(const Sample& s);

  // The SVG text, in the encoding of the program's texts (declared in its prolog), titled
  // `title` (its lines) with `command` under them.
  std::string svg(const std::vector<std::string>& title, std::string_view command,
                  const PhaseSummary& summary, const std::vector<Operation>& order) const;

 private:
  mutable std::mutex mutex_;  // the samples
  std::vector<Sample> samples_;
  std::size_t skip_ = 1, seen_ = 0;  // keep one sample in skip_
};
