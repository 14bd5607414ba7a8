// A view of a run as it goes: what its walks have done so far, kind by kind (counters that the
// walks' threads add to), and a thread that writes them to a CSV file at a fixed interval, for
// plotting a run while it runs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  // A timed call of kind `op` took `ns`: into the phase's histogram of the view.
  void took(Op op, std::uint64_t ns) {
    (*calls_)[static_cast<std::size_t>(op)][Histogram::bucket_of(ns)].fetch_add(
        1, std::memory_order_relaxed);
  }
  static constexpr std::size_t buckets = Histogram::blocks * Histogram::per_block;
  using Calls = std::array<std::vector<std::uint64_t>, op_kinds>;
  // The calls of each kind so far in the phase, bucket by bucket (read under the lock that
  // begin() resets them under).
  Calls calls() const;
  struct Sample {
    std::string phase;
    std::uint32_t iteration = 0;
    // When the phase began and when its counts were read: under the same lock as the counts,
    // so that a sample never falls before its own phase's start.
    std::chrono::steady_clock::time_point began, taken;
    std::array<std::uint64_t, op_kinds> counts{}, bytes{};
  };
  Sample sample() const;

 private:
  mutable std::mutex mutex_;  // the names, and the counts' reset with them
  std::string phase_;
  std::uint32_t iteration_ = 0;
  std::chrono::steady_clock::time_point began_;
  std::array<std::atomic<std::uint64_t>, op_kinds> counts_{}, bytes_{};
  // Made by the first begin(), before any walk reports to the view: a run without one pays
  // nothing for it.
  std::unique_ptr<std::array<std::array<std::atomic<std::uint64_t>, buckets>, op_kinds>> calls_;
};

class Picture;

// Samples the counts: writes to `file` (when given), every `interval`, one row a kind of
// operation that happened: the run's fields, the seconds since the run began, the phase and
// iteration, the count and bytes so far in the phase, the rates since the row before (or
// since the phase began) and the latency percentiles of the calls since then; and gives `picture`
// (when given) a sample every `picture_tick` (or `interval`, when shorter), so that a short phase
// is drawn in many steps whatever the rows' interval. From construction to destruction, which takes
// a last sample.
class LiveCsv {
 public:
  // After the run's fields (run_fields), which begin every row.
  static std::string header() {
    return run_columns() +
           ",seconds,phase,iteration,operation,count,bytes,per_second,"
           "mib_per_second,p50_us,p90_us,p99_us,p99_9_us\n";
  }
  static constexpr std::chrono::milliseconds picture_tick{20};
  LiveCsv(AppendedFile* file, Picture* picture, const LiveCounts& counts,
          std::chrono::milliseconds interval, std::string run);
  ~LiveCsv();
  LiveCsv(const LiveCsv&) = delete;
  LiveCsv& operator=(const LiveCsv&) = delete;
  // A sample now, between the timed ones: a phase's last counts, before the next begins.
  void sample_now() {
    std::lock_guard lock(mutex_);
    take_sample(false);
  }

 private:
  // `timed`: by the clock, so rows are written only once the interval has passed; otherwise
  // whenever the counts moved (or the interval passed) since the last row.
  void take_sample(bool timed);
  void write_rows(const LiveCounts::Sample& s);

  AppendedFile* file_;
  Picture* picture_;
  const std::string run_;  // the run's fields
  const LiveCounts& counts_;
  const std::chrono::milliseconds interval_, tick_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  LiveCounts::Sample last_;       // the last row's counts, and when they were taken
  LiveCounts::Calls last_calls_;  // and its calls, for the latency between rows
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};
