// Timed phases: what each phase of each iteration did, operation by operation, the line said as
// it ends, and the table that sums them up (the results files: results_json.h, results_csv.h).
// Memory stays flat with the iterations: records go to the files as they are made and the
// table keeps one summary a phase and kind of operation.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.h"
#include "tree/plan.h"
#include "tree/sink.h"

struct PhaseRecord {
  Operation phase;
  std::uint32_t iteration;  // from 1
  std::chrono::system_clock::time_point start, end;
  double seconds = 0;  // from its start to the end of its last worker (or rank)
  // How it ended: whole, with failures (the run ends after it), or stopped by Ctrl-C.
  enum class Status { done, failed, interrupted } status = Status::done;
  // What its walk reported: its operations kind by kind (meter), when each thread (or rank's
  // thread) ended its part, the width --jobs auto chose.
  Report report;
  std::optional<double> sync_seconds;  // --sync: the syncing after it
};

const char* phase_name(Operation op);
// When the first and the last of a record's workers ended, in seconds from its start.
std::pair<double, double> first_and_last_done(const PhaseRecord& r);
// A moment as ISO 8601 in UTC, to the millisecond: 2026-12-16T04:30:12.345Z.
std::string iso_time(std::chrono::system_clock::time_point t);

// One line as a phase ends: the phase, the iteration, its seconds and what each kind of
// operation did, with its rate.
std::string phase_line(const PhaseRecord& r, std::uint32_t iterations);

// Each phase's operations summed up over the iterations: counts, the spread of the seconds and
// of the rates (least, mean, most, standard deviation), and one histogram of latencies.
class PhaseSummary {
 public:
  void add(const PhaseRecord& r);
  // The table, at most 100 columns wide: the title's lines, a row per phase and kind of
  // operation that happened, then their latencies and the workers' balance.
  void write_table(std::ostream& out, const std::vector<Operation>& order,
                   const std::vector<std::string>& title) const;
  // --jobs auto: the least and the most threads it chose in any phase; zeros when it never did.
  std::pair<std::uint32_t, std::uint32_t> chosen_widths() const { return chosen_; }
  // The same as JSON text: per phase and kind, the spread of the seconds and of per_second.
  std::string json(const std::vector<Operation>& order) const;

  // Values over the iterations: how many, least, mean, most, the standard deviation (none for
  // one value: it is undefined), and the median, read from a histogram of the values in units
  // of 1/`scale` (within 0.8 %, so that memory stays flat at any number of iterations).
  struct Spread {
    Spread() = default;
    explicit Spread(double to_units) : scale(to_units) {}
    std::uint64_t n = 0;
    double mean = 0, m2 = 0, least = 0, most = 0;
    double scale = 1;
    Histogram values;
    void add(double v);
    std::optional<double> stddev() const;
    double median() const;
  };
  struct Cell {
    OpStats totals;       // counts and latencies of every iteration
    Spread seconds{1e6};  // of the phase, in the iterations the kind happened in (in us)
    Spread rate;          // of the iterations whose rate is known (kind_rate)
    // What the rates were over: the seconds and the bytes of those iterations; whether any
    // was over the kind's own busy time.
    double rated_seconds = 0;
    std::uint64_t rated_bytes = 0;
    bool busy = false;
  };
  const Cell& cell(Operation phase, Op op) const {
    return cells_[static_cast<std::size_t>(phase)][static_cast<std::size_t>(op)];
  }
  std::uint64_t records(Operation phase) const { return records_[static_cast<std::size_t>(phase)]; }

 private:
  // The table's parts: the rates, the latencies, the workers' balance.
  void write_rates(std::ostream& out, const std::vector<Operation>& order) const;
  void write_latencies(std::ostream& out, const std::vector<Operation>& order) const;
  void write_balance(std::ostream& out, const std::vector<Operation>& order) const;

  std::array<std::array<Cell, op_kinds>, operations> cells_{};
  std::array<std::uint64_t, operations> records_{};
  // When the phase's first and last worker ended, and how many there were.
  std::array<Spread, operations> first_done_{}, last_done_{};
  std::array<std::size_t, operations> workers_{};
  std::array<std::uint32_t, operations> width_{};  // --jobs auto: the widest chosen
  // The processor time of the phase's processes (user, system seconds, their sum over the
  // phase's time in percent), and with several
  // ranks, the slowest rank's time over the fastest's.
  std::array<Spread, operations> user_{}, system_{}, percent_{}, imbalance_{};
  std::pair<std::uint32_t, std::uint32_t> chosen_{};
};

// A signal's name for the results ("SIGINT"), empty for none.
std::string signal_name(int sig);
