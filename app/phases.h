// Timed phases: what each phase of each iteration did, the table that sums them up, and the
// results file. Memory stays flat with the iterations: records go to the file as they are made
// and the table keeps only each phase's spread.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/internal/fs.h"
#include "command_line.h"
#include "tree/plan.h"

struct PhaseRecord {
  Operation phase;
  std::uint32_t iteration;    // from 1
  std::uint64_t entries = 0;  // directories and files dealt with
  std::uint64_t bytes = 0;    // file data written (make) or read (verify)
  double seconds = 0;         // from its start to the end of its last worker (or rank)
  std::uint64_t failed = 0;   // directories and files it could not do
  // How it ended: whole, with failures (the run ends after it), or stopped by Ctrl-C.
  enum class Status { done, failed, interrupted } status = Status::done;
};

const char* phase_name(Operation op);

// The table: one row a phase, its entries and bytes, then seconds, entries a second and MiB a
// second, each the least, the mean and the most over the records given.
class PhaseTable {
 public:
  void add(const PhaseRecord& r);
  // Under a head from the texts, the phases in `order` that have records.
  void write(std::ostream& out, const std::vector<Operation>& order) const;

 private:
  struct Spread {
    double least = 0, sum = 0, most = 0;
    void add(double v, bool first);
  };
  struct Row {
    std::uint64_t records = 0, entries = 0, bytes = 0;
    Spread seconds, rate, data;
  };
  std::array<Row, 4> rows_{};  // by Operation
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

// The results file, JSON: the command line, the plan, the machine and file system, jobs and
// ranks, then one record a phase and iteration, written as each is made. To a file: made up
// front beside its place and renamed over it once whole, so that a run that fails or is killed
// leaves the old results as they were; "-": standard output.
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
  // The end written and the file put in its place: nothing, or the line that says why not.
  std::optional<std::string> finish();
  bool to_standard_output() const { return path_ == "-"; }

 private:
  void write(std::string_view bytes);

  std::string path_;
  std::ostream& out_;
  fsys::Replacement file_;
  SystemError error_;  // the first write that failed
  bool first_ = true;
};
