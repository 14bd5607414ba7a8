// The results file of a run of timed phases, as JSON: the run, a record a phase and
// iteration, its end and the summary.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal/results_files.h"
#include "command_line.h"
#include "phases.h"
#include "tree/plan.h"

// What a run is and where it happens, for the results files: the same in all of one run's.
struct RunPlace {
  std::string run;          // its identity: 32 random hex digits, in every file and row
  std::string system;       // "Linux", "Windows", ...
  std::string kernel;       // its release
  std::string host;         // the machine's name (rank 0's)
  unsigned cores = 0;       // as the system reports them
  std::string file_system;  // its kind with its subtype ("fuse.sshfs"), where the system says
  std::uint64_t block_size = 0;
  std::string source, options;  // what it is mounted from, and how
  std::uint32_t ranks = 1;
  std::vector<std::string> rank_hosts;  // wtree-mpi: each rank's host, by rank
};
// The version of the results files' layout: their fields are listed in docs/results.md.
inline constexpr int results_format = 2;

// How a run of phases ended, for its results: every iteration done, a failure, or stopped by
// a signal (its name: "SIGINT", "SIGTERM", "SIGHUP"); and how many iterations were done whole.
struct RunEnd {
  enum class How { done, failed, stopped } how = How::done;
  std::string signal;
  std::uint32_t iterations_done = 0;
};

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
  std::vector<std::string> hosts_;  // wtree-mpi: each rank's, for each record's ranks
};
