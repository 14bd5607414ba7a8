// wtree-mpi: wtree's tree made by the processes (ranks) of an MPI job, on one machine or many:
//   mpirun -n 8 --hostfile hosts wtree-mpi [options] LEVELS CHILDREN ROOT
// Every rank must see the same file system at ROOT (a shared mount), which is checked before
// any work (guard_root).
//
// Rank 0 reads the command line, judges the tree and decides everything a refusal rests on;
// then it makes the levels down to the split (with --jobs threads), the ranks make the subtrees
// numbered i with i mod ranks == rank (each with --jobs threads), send their reports to rank 0
// (mpi_share), and rank 0 gives the one report. The exit status is rank 0's, the same on every
// rank. Error codes travel as numbers and are worded on rank 0.
#include <mpi.h>

#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "console/console.h"
#include "mpi_guard.h"
#include "mpi_share.h"
#include "mpi_wire.h"
#include "phases.h"
#include "progress.h"
#include "run.h"
#include "session.h"
#include "stall.h"
#include "tree/sink.h"

namespace {

// Rank 0: reads the command line and runs wtree with walks shared among the ranks. Before the
// first walk it asks every rank to check what it sees at the root; for every walk (one, or one
// a timed phase) it sends the job; when there is no more (and no walk at all after a usage
// error, a refusal, a dry run, --help, or the guard's refusal), the end. A walk ends with every
// rank's report gathered on rank 0, so a phase's time there runs to the end of its last rank.
int lead(int argc, char** argv, int ranks, const std::vector<std::string>& hosts) {
  int status = exit_usage;
  bool alone = false;  // the guard found no root: rank 0 walks alone
  CommandLine command = parse_command_line(argc, argv, std::cout, std::cerr, "wtree-mpi");
  if (command.options) {
    // A batch job: Open MPI may hand rank 0 a terminal, but the output is the job's log.
    command.options->console_effects = false;
    command.options->ranks = static_cast<std::uint32_t>(ranks);
    command.options->system_name = session::system_name();
    command.options->kernel_release = session::kernel_release();
    command.options->host_name = hosts.empty() ? session::host_name() : hosts[0];
    command.options->rank_hosts = hosts;
    const Options& options = *command.options;
    const auto walk = [&](const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs) {
      const Job job{plan,
                    jobs,
                    op,
                    sink.timed(),
                    sink.counts_extra(),
                    options.order,
                    options.rank_shift,
                    alone,
                    options.stall};
      send_asked(Asked::walk, job, 0);
      walk_share(job, sink, 0, ranks, std::cerr);
    };
    const auto before_work = [&](const Plan& plan, Operation op) {
      if (ranks == 1) return true;
      Job job;
      job.plan = plan;
      job.op = op;
      send_asked(Asked::guard, job, 0);
      const guard::Decided d = guard::check(plan, op, 0, std::cerr, ranks);
      alone = d == guard::Decided::alone;
      return d != guard::Decided::refused;
    };
    status = run_wtree(options, std::cin, std::cout, std::cerr, walk, before_work);
  } else {
    status = command.status;
  }
  send_asked(Asked::end, {}, 0);
  return status;
}

// Every other rank: does what rank 0 asks until the end. Its walks are counted for its own
// stall watch alone: rank 0 reports what the shares did.
void follow(int rank, int ranks) {
  std::optional<StallWatch> stall;  // from the first walk on
  for (;;) {
    const auto [asked, job] = receive_asked(rank, std::cerr);
    if (asked == Asked::end) return;
    if (asked == Asked::guard) {
      guard::check(job.plan, job.op, rank, std::cerr, ranks);
      continue;
    }
    Progress progress(0, false, std::cerr);
    TreeSink counted(progress.ticker(), job.timed);
    counted.count_extra(job.count_extra);
    if (!stall) {
      char host[MPI_MAX_PROCESSOR_NAME] = {};
      int length = 0;
      MPI_Get_processor_name(host, &length);
      stall.emplace(job.stall, std::cerr, static_cast<std::uint32_t>(rank),
                    std::string(host, static_cast<std::size_t>(length)));
    }
    stall->begin(
        phase_name(job.op), [&progress] { return progress.done(); },
        [&progress] { progress.stop(); });
    walk_share(job, counted, rank, ranks, std::cerr);
    stall->end();
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef LC_MESSAGES
  // As wtree: the system's reasons in the user's language, numbers as the C locale writes them.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
#endif
  MPI_Init(&argc, &argv);
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  // Each rank's host, for rank 0's results.
  char host[MPI_MAX_PROCESSOR_NAME] = {};
  int length = 0;
  MPI_Get_processor_name(host, &length);
  std::vector<char> names(rank == 0 ? static_cast<std::size_t>(ranks) * MPI_MAX_PROCESSOR_NAME : 1);
  MPI_Gather(host, MPI_MAX_PROCESSOR_NAME, MPI_CHAR, names.data(), MPI_MAX_PROCESSOR_NAME, MPI_CHAR,
             0, MPI_COMM_WORLD);
  std::vector<std::string> hosts;
  if (rank == 0)
    for (int k = 0; k < ranks; ++k) {
      const char* name = names.data() + static_cast<std::size_t>(k) * MPI_MAX_PROCESSOR_NAME;
      hosts.emplace_back(name, strnlen(name, MPI_MAX_PROCESSOR_NAME));
    }
  int status = exit_success;
  if (rank == 0)
    status = lead(argc, argv, ranks, hosts);
  else
    follow(rank, ranks);
  // The exit status is rank 0's, the same on every rank.
  MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  MPI_Finalize();
  if (status == exit_interrupted) {
    if (rank == 0) end_interrupted();
    return 130;
  }
  return status;
}
