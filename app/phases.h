// Timed phases: what each phase of each iteration did, operation by operation, the line said as
// it ends, the table that sums them up, and the results files (JSON, and CSV rows appended
// across runs). Memory stays flat with the iterations: records go to the files as they are made
// and the table keeps one summary a phase and kind of operation.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal/results_files.h"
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
  // The table, at most 100 columns wide: the title, a row per phase and kind of operation that
  // happened, then their latencies.
  void write_table(std::ostream& out, const std::vector<Operation>& order,
                   std::string_view title) const;
  // The same as JSON text: per phase and kind, the spread of the seconds and of per_second.
  std::string json(const std::vector<Operation>& order) const;

  struct Spread {
    std::uint64_t n = 0;
    double mean = 0, m2 = 0, least = 0, most = 0;
    void add(double v);
    double stddev() const;
  };
  struct Cell {
    OpStats totals;  // counts and latencies of every iteration
    Spread seconds, rate;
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
};

// Where a run happens, for the results file.
struct RunPlace {
  std::string system;       // "Linux", "Windows", ...
  std::string host;         // the machine's name
  unsigned cores = 0;       // as the system reports them
  std::string file_system;  // its kind, where the system says
  std::uint64_t block_size = 0;
  std::uint32_t ranks = 1;
};

// How a run of phases ended, for its results: every iteration done, a failure, or stopped by
// a signal (its name: "SIGINT", "SIGTERM", "SIGHUP"); and how many iterations were done whole.
struct RunEnd {
  enum class How { done, failed, stopped } how = How::done;
  std::string signal;
  std::uint32_t iterations_done = 0;
};

// A signal's name for the results ("SIGINT"), empty for none.
std::string signal_name(int sig);

// The results file, JSON: the version, the label, the command line, the start, the plan, the
// machine and file system, jobs, ranks and iterations; one record a phase and iteration,
// written as each is made; then the end and the summary. To a file: made up front beside its
// place and renamed over it once whole, so that a run that fails or is killed leaves the old
// results as they were; "-": standard output.
class ResultsFile {
 public:
  ResultsFile(std::string path, std::ostream& standard_output);
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Before any work: the file made and its head written; otherwise the line that says why its
  // place can't take it.
  std::optional<std::string> begin(const Options& options, const Plan& plan, const RunPlace& place);
  void add(const PhaseRecord& r);
  // The end written (how the run ended, the summary) and the file put in its place: nothing, or
  // the line that says why not.
  std::optional<std::string> finish(const PhaseSummary& summary,
                                    const std::vector<Operation>& order, const RunEnd& end);
  bool to_standard_output() const { return path_ == "-"; }

 private:
  void write(std::string_view bytes);

  std::string path_;
  std::ostream& out_;
  fsys::Replacement file_;
  SystemError error_;  // the first write that failed
  bool first_ = true;
};

// A file that rows are appended to: opened (made when missing) before any work; a header row
// when it is new or empty. Each row is one write, so that runs appending to one file at once
// keep their rows whole.
class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile();
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;
  // `empty_first`: the file is emptied first (it is this run's alone). The line that says why
  // it can't be, or nothing.
  std::optional<std::string> open(const std::string& path, std::string_view header,
                                  bool empty_first = false);
  void append(std::string_view rows);
  // The first failure to write, said as a line, or nothing.
  std::optional<std::string> close();

 private:
  std::string path_;
  fsys::Appending file_;
  SystemError error_;
};

// The rows of the --csv file for one record: one a kind of operation that happened.
inline constexpr std::string_view csv_header =
    "label,phase,iteration,operation,count,bytes,seconds,per_second,mib_per_second,p50_us,"
    "p99_us,max_us,start\n";
std::string csv_rows(const PhaseRecord& r, std::string_view label);
