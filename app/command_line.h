// wtree's command line: options and the three values that otherwise the dialogue asks for.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal/text.h"
#include "tree/jobs.h"

// What is done when a walk makes no progress (--stall-after, --stall-abort).
struct StallOptions {
  std::uint32_t after_s = 60;  // seconds without progress; 0: not watched
  bool abort = false;          // the walk is stopped then, and the run ends
};

struct Options {
  std::vector<std::string> command;  // the whole command line, for a results file
  std::vector<std::string> values;   // LEVELS CHILDREN ROOT, as given: all three or none
  // What is done to the tree: made (the dialogue's only one), checked, verified, removed; or,
  // with `phases`, each phase in turn, `iterations` times, timed.
  Operation op = Operation::make;
  std::vector<Operation> phases;
  std::uint32_t iterations = 1;
  std::string json;  // where the phases' results go, as JSON; empty: nowhere
  Order order;       // the stat phase's
  // Between phases: the file system synced after each (its time recorded apart), the kernel's
  // caches dropped before each, the user's command run before each (empty: none).
  bool sync = false;
  bool drop_caches = false;
  std::string before_phase;
  std::string csv;       // where the phases' rows are appended, as CSV; empty: nowhere
  std::string label;     // the run's name, in the results and the table's title
  std::string live_csv;  // where counts and rates go as the run goes; empty: nowhere
  std::string svg;       // where the picture of the run goes; empty: nowhere
  std::uint32_t live_interval_ms = 1000;
  bool time_calls = true;  // each call's latency measured
  std::int32_t files = 0;  // per leaf, zero or more
  std::uint64_t file_size = 0;
  bool sparse = false;
  bool dry_run = false;
  bool verbose = false;
  std::uint32_t jobs = 1;  // threads that make the tree, 1 to max_jobs; auto_jobs: chosen
  // Whether the dialogue may size, title and colour the console; not in a batch job (MPI).
  bool console_effects = true;
  // Where it runs, for a results file: filled by the program, not the command line; with
  // wtree-mpi, each rank's host too.
  std::string system_name, kernel_release, host_name;
  std::vector<std::string> rank_hosts;
  std::uint32_t ranks = 1;
  std::uint32_t rank_shift = 0;  // wtree-mpi: whose share a rank looks at (rank + shift)
  StallOptions stall;            // what is done when a walk makes no progress
};
inline constexpr std::uint32_t max_iterations = 1000000;
inline constexpr std::uint32_t min_live_interval_ms = 10, max_live_interval_ms = 3600000;
inline constexpr std::uint32_t max_stall_after_s = 86400;

// What the command line asks for: options to run with, or an exit status when it was answered
// already (--help and --version on `out`: 0, or 1 when `out` could not take them) or is wrong
// (one line on `err`: 2). `program` names the command in the usage that --help shows.
struct CommandLine {
  std::optional<Options> options;
  int status = 0;
};
CommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err, std::string_view program = "wtree");

// The options, in the order --help lists them, and the three values: what the help and the
// manual page are made of. A switch has no value name.
struct OptionRow {
  char short_name;  // 0: none
  const char* long_name;
  const char* value_name;  // nullptr: a switch
  const Text& help;        // read in the language of the moment it is shown
};
std::span<const OptionRow> option_rows();
struct ValueRow {
  const char* name;
  const Text& help;
};
std::span<const ValueRow> value_rows();

// A thread count, 1 to max_jobs or "auto" (auto_jobs), or nothing.
std::optional<std::uint32_t> parse_jobs(std::string_view text);

// A byte count: digits, then K, M or G (either case) for a power of 1024. Nothing when it is
// no such count; `out_of_range` set when it is one beyond 64 bits.
std::optional<std::uint64_t> parse_size(std::string_view text, bool* out_of_range = nullptr);
