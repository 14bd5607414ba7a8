// Timed phases: what each phase of each iteration did, the table that sums them up, and the
// results file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "tree/plan.h"

struct PhaseRecord {
  Operation phase;
  std::uint32_t iteration;    // from 1
  std::uint64_t entries = 0;  // directories and files dealt with
  std::uint64_t bytes = 0;    // file data written (make) or read (verify)
  double seconds = 0;         // from its start to the end of its last worker (or rank)
  std::uint64_t failed = 0;   // directories and files it could not do
};

const char* phase_name(Operation op);

// One row a phase: entries and bytes, then seconds, entries a second and MiB a second, each the
// least, the mean and the most over the iterations. Under a head from the texts.
void write_phase_table(std::ostream& out, const std::vector<Operation>& phases,
                       const std::vector<PhaseRecord>& records);

// Where a run happens, for the results file.
struct RunPlace {
  std::string system;       // "Linux", "Windows", ...
  std::string host;         // the machine's name
  unsigned cores = 0;       // as the system reports them
  std::string file_system;  // its kind, where the system says
  std::uint64_t block_size = 0;
  std::uint32_t ranks = 1;
};

// The results file: the command line, the plan, the machine and file system, jobs and ranks,
// and one record a phase and iteration, as JSON text.
std::string results_json(const Options& options, const Plan& plan, const RunPlace& place,
                         const std::vector<PhaseRecord>& records);
