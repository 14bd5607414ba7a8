// What a walk's system calls did and how long each took, by kind of operation: counts, bytes,
// and a histogram of latencies. Each worker keeps its own; they are merged exactly (counts add),
// across threads and across the ranks of an MPI job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

// The kinds of operation a walk performs, one system call each, or one file's create, writes
// and close together (`create`, with the bytes it wrote). `stat` is a status call by name;
// `open` the opening of a directory that a walk goes into (no link passes it); `list` the
// opening and reading of a directory's entries.
enum class Op : std::uint8_t { mkdir, create, open, list, stat, read, rename, unlink, rmdir };
inline constexpr std::size_t op_kinds = 9;
const char* op_name(Op op);

// Latencies in nanoseconds, in buckets no wider than 1/64 of the values in them: exact below
// 64 ns, then 64 buckets an octave up to 2^43 ns (2.4 hours; longer ones go in the last). A
// quantile read back is within 1/128 (0.8 %) of a sample's value. Octaves are allocated when
// first used (512 bytes each), so a histogram of microseconds to milliseconds takes a few KiB.
class Histogram {
 public:
  static constexpr std::size_t per_block = 64;
  static constexpr std::size_t blocks = 38;  // block 0: exact; block b: [2^(b+5), 2^(b+6))

  Histogram() = default;
  Histogram(const Histogram& other) { *this = other; }
  Histogram& operator=(const Histogram& other);
  Histogram(Histogram&&) = default;
  Histogram& operator=(Histogram&&) = default;

  void add(std::uint64_t ns) { add_to(bucket_of(ns), 1, ns, ns, ns); }
  void merge(const Histogram& other);

  std::uint64_t count() const { return count_; }
  std::uint64_t min() const { return count_ ? min_ : 0; }
  std::uint64_t max() const { return max_; }
  double mean() const {
    return count_ ? static_cast<double>(sum_) / static_cast<double>(count_) : 0;
  }
  // The value at quantile `q` (0 to 1) by nearest rank: the middle of its bucket, never below
  // the least sample nor above the greatest. 0 when empty.
  std::uint64_t quantile(double q) const;

  // For sending to another process: every non-empty bucket, then the exact sums.
  template <class Each>
  void each_bucket(Each each) const {
    for (std::size_t b = 0; b < blocks; ++b)
      if (blocks_[b])
        for (std::size_t i = 0; i < per_block; ++i)
          if ((*blocks_[b])[i] != 0) each(b * per_block + i, (*blocks_[b])[i]);
  }
  std::uint64_t sum() const { return sum_; }
  // Takes in `n` samples of bucket `index`, with their sum and extremes given apart.
  void add_bucket(std::size_t index, std::uint64_t n) { add_to(index, n, 0, max64, 0); }
  void add_totals(std::uint64_t sum, std::uint64_t min, std::uint64_t max);

  static std::size_t bucket_of(std::uint64_t ns);
  // The least value of bucket `index`, and the width of the values it holds.
  static std::uint64_t bucket_low(std::size_t index);
  static std::uint64_t bucket_width(std::size_t index);

 private:
  static constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();
  void add_to(std::size_t index, std::uint64_t n, std::uint64_t sum, std::uint64_t min,
              std::uint64_t max);

  std::array<std::unique_ptr<std::array<std::uint64_t, per_block>>, blocks> blocks_;
  std::uint64_t count_ = 0, sum_ = 0, min_ = max64, max_ = 0;
};

// One kind of operation in one walk: what it did and found, and how long its calls took.
struct OpStats {
  std::uint64_t count = 0;    // done: made, created, written, listed, looked at, read, renamed,
                              // removed
  std::uint64_t found = 0;    // making: there already, so not made; renaming: put back first
  std::uint64_t missing = 0;  // removing: not there
  std::uint64_t left = 0;     // removing: there, but not removed (foreign, or a link)
  std::uint64_t entries = 0;  // listing: entries the listings gave
  std::uint64_t bytes = 0;    // written or read
  Histogram latency;
  bool happened() const { return count || found || missing || left || latency.count(); }
  void merge(const OpStats& other);
};

class Meter {
 public:
  OpStats& operator[](Op op) { return ops_[static_cast<std::size_t>(op)]; }
  const OpStats& operator[](Op op) const { return ops_[static_cast<std::size_t>(op)]; }
  void merge(const Meter& other);

 private:
  std::array<OpStats, op_kinds> ops_;
};
