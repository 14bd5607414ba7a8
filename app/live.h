// A view of a run as it goes: what its walks have done so far, kind by kind (counters that the
// walks' threads add to), and a thread that writes them to a CSV file at a fixed interval, for
// plotting a run while it runs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "phases.h"
#include "results_csv.h"
#include "tree/meter.h"

class LiveCounts {
 public:
  // A new phase (or a walk of one operation) begins: its name and iteration, counts from 0.
  void begin(std::string phase, std::uint32_t iteration);
  void add(Op op, std::uint64_t n, std::uint64_t bytes) {
    const auto k = static_cast<std::size_t>(op);
    counts_[k].fetch_add(n, std::memory_order_relaxed);
    bytes_[k].fetch_add(bytes, std::memory_order_relaxed);
  }
  struct Sample {
    std::string phase;
    std::uint32_t iteration = 0;
    std::array<std::uint64_t, op_kinds> counts{}, bytes{};
  };
  Sample sample() const;

 private:
  mutable std::mutex mutex_;  // the names, and the counts' reset with them
  std::string phase_;
  std::uint32_t iteration_ = 0;
  std::array<std::atomic<std::uint64_t>, op_kinds> counts_{}, bytes_{};
};

class Picture;

// Samples the counts every `interval`: writes to `file` (when given) one row a kind of
// operation that happened: the run's fields, the seconds since the run began, the phase and
// iteration, the count and bytes so far in the phase, and the rates over the interval; and gives
// `picture` (when given) each sample. From construction to destruction, which takes a last sample.
class LiveCsv {
 public:
  // After the run's fields (run_fields), which begin every row.
  static std::string header() {
    return run_columns() +
           ",seconds,phase,iteration,operation,count,bytes,per_second,"
           "mib_per_second\n";
  }
  LiveCsv(AppendedFile* file, Picture* picture, const LiveCounts& counts,
          std::chrono::milliseconds interval, std::string run);
  ~LiveCsv();
  LiveCsv(const LiveCsv&) = delete;
  LiveCsv& operator=(const LiveCsv&) = delete;
  // A sample now, between the timed ones: a phase's last counts, before the next begins.
  void sample_now();

 private:
  void write_sample();

  AppendedFile* file_;
  Picture* picture_;
  const std::string run_;  // the run's fields
  const LiveCounts& counts_;
  const std::chrono::milliseconds interval_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_time_ = start_;
  LiveCounts::Sample last_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};
