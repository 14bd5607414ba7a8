// wtree-mpi: wtree's tree made by the processes (ranks) of an MPI job, on one machine or many:
//   mpirun -n 8 --hostfile hosts wtree-mpi [options] LEVELS CHILDREN ROOT
// Every rank must see the same file system at ROOT (a shared mount), which is checked before
// any work (guard_root).
//
// Rank 0 reads the command line, judges the tree and decides everything a refusal rests on;
// then it makes the levels down to the split (with --jobs threads), the ranks make the subtrees
// numbered i with i mod ranks == rank (each with --jobs threads), send what failed to rank 0,
// and rank 0 gives the one report. The exit status is rank 0's, the same on every rank. Error
// codes travel as numbers and are worded on rank 0.
#include <mpi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>

#include "base/internal/fs.h"
#include "base/internal/paths.h"
#include "base/internal/saturating.h"
#include "base/message.h"
#include "command_line.h"
#include "console/console.h"
#include "mpi_guard.h"
#include "mpi_wire.h"
#include "phases.h"
#include "progress.h"
#include "run.h"
#include "shown.h"
#include "stall.h"
#include "tree/fit.h"
#include "tree/jobs.h"
#include "wtree_texts.h"

namespace {

// What travels between ranks, each packed and unpacked by a pair side by side, field for field
// in the same order.
struct Job {
  Plan plan;
  std::uint32_t jobs = 1;  // threads a rank
  Operation op = Operation::make;
  bool timed = true;        // each call's latency measured
  bool count_extra = true;  // checking counts what the plan does not name (lists the leaves)
  Order order;              // stat's
  std::uint32_t shift = 0;  // --rank-shift: whose subtrees a rank looks at
  bool alone = false;       // rank 0 walks the whole tree, the others nothing
  StallOptions stall;       // each rank watches its own part for progress
};

void pack(Packed& p, const Job& job) {
  p.put(static_cast<std::uint64_t>(job.op));
  p.put(as_number(job.plan.levels));
  p.put(as_number(job.plan.children));
  p.put(job.plan.root);
  p.put(as_number(job.plan.files));
  p.put(job.plan.file_size);
  p.put(job.plan.sparse ? 1 : 0);
  p.put(job.jobs);
  p.put(job.timed ? 1 : 0);
  p.put(job.count_extra ? 1 : 0);
  p.put(job.order.random ? 1 : 0);
  p.put(job.order.seed);
  p.put(job.shift);
  p.put(job.alone ? 1 : 0);
  p.put(job.stall.after_s);
  p.put(job.stall.abort ? 1 : 0);
}
Job unpack_job(Packed& p) {
  Job job;
  job.op = static_cast<Operation>(p.number());
  job.plan.levels = static_cast<std::int32_t>(as_signed(p.number()));
  job.plan.children = static_cast<std::int32_t>(as_signed(p.number()));
  job.plan.root = p.text();
  job.plan.files = static_cast<std::int32_t>(as_signed(p.number()));
  job.plan.file_size = p.number();
  job.plan.sparse = p.number() != 0;
  job.jobs = static_cast<std::uint32_t>(p.number());
  job.timed = p.number() != 0;
  job.count_extra = p.number() != 0;
  job.order.random = p.number() != 0;
  job.order.seed = p.number();
  job.shift = static_cast<std::uint32_t>(p.number());
  job.alone = p.number() != 0;
  job.stall.after_s = static_cast<std::uint32_t>(p.number());
  job.stall.abort = p.number() != 0;
  return job;
}

// A histogram, exactly: its non-empty buckets and its sums.
void pack(Packed& p, const Histogram& h) {
  std::uint64_t buckets = 0;
  h.each_bucket([&](std::size_t, std::uint64_t) { ++buckets; });
  p.put(buckets);
  h.each_bucket([&](std::size_t index, std::uint64_t n) {
    p.put(index);
    p.put(n);
  });
  p.put(h.sum());
  p.put(h.min());
  p.put(h.max());
}
void unpack(Packed& p, Histogram& h) {
  for (std::uint64_t k = p.number(); k != 0; --k) {
    const auto index = static_cast<std::size_t>(p.number());
    h.add_bucket(index, p.number());
  }
  const std::uint64_t sum = p.number(), least = p.number(), most = p.number();
  if (h.count() != 0) h.add_totals(sum, least, most);
}

// What a rank's operations did, kind by kind, and when its threads ended.
void pack(Packed& p, const Meter& meter, const std::vector<WorkerTime>& workers, int rank) {
  for (std::size_t k = 0; k < op_kinds; ++k) {
    const OpStats& s = meter[static_cast<Op>(k)];
    for (const std::uint64_t n : {s.count, s.found, s.missing, s.left, s.entries, s.bytes})
      p.put(n);
    pack(p, s.latency);
  }
  p.put(workers.size());
  for (const WorkerTime& w : workers) {
    p.put(static_cast<std::uint64_t>(rank));
    p.put(w.thread);
    p.put(w.items);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &w.seconds, sizeof bits);
    p.put(bits);
  }
}
void unpack(Packed& p, Meter& meter, std::vector<WorkerTime>& workers) {
  for (std::size_t k = 0; k < op_kinds; ++k) {
    OpStats& s = meter[static_cast<Op>(k)];
    for (std::uint64_t* n : {&s.count, &s.found, &s.missing, &s.left, &s.entries, &s.bytes})
      *n = p.number();
    unpack(p, s.latency);
  }
  workers.resize(static_cast<std::size_t>(p.number()));
  for (WorkerTime& w : workers) {
    w.rank = static_cast<std::uint32_t>(p.number());
    w.thread = static_cast<std::uint32_t>(p.number());
    w.items = p.number();
    const std::uint64_t bits = p.number();
    std::memcpy(&w.seconds, &bits, sizeof bits);
  }
}

// A rank's report: what it made and found, and what it could not make.
void pack(Packed& p, const Tally& tally, const Failures& failures) {
  for (const std::uint64_t n : {tally.made_directories, tally.made_files, tally.found_directories,
                                tally.found_files, tally.removed_directories, tally.removed_files,
                                tally.missing_directories, tally.missing_files, tally.extra})
    p.put(n);
  p.put(failures.count);
  p.put(failures.files);
  p.put(failures.first_path);
  p.put(as_number(failures.first_error.code));
  p.put(failures.first_at.size());
  for (const std::int64_t i : failures.first_at) p.put(as_number(i));
}
void unpack(Packed& p, Tally& tally, Failures& failures) {
  for (std::uint64_t* n : {&tally.made_directories, &tally.made_files, &tally.found_directories,
                           &tally.found_files, &tally.removed_directories, &tally.removed_files,
                           &tally.missing_directories, &tally.missing_files, &tally.extra})
    *n = p.number();
  failures.count = p.number();
  failures.files = p.number();
  failures.first_path = p.text();
  failures.first_error.code = static_cast<int>(as_signed(p.number()));
  failures.first_at.resize(static_cast<std::size_t>(p.number()));
  for (std::int64_t& i : failures.first_at) i = as_signed(p.number());
}

// The reports of every rank's part gathered on rank 0 and merged into its sink: failures and
// counts, the operations' counts and latencies (histograms add exactly), and the workers.
void gather(const TreeSink& mine, TreeSink& sink, int rank, int ranks) {
  Packed p;
  if (rank != 0) {
    pack(p, mine.tally(), mine.failures());
    pack(p, mine.meter(), mine.workers(), rank);
  }
  std::vector<Packed> each = gather(p, rank, ranks);
  for (std::size_t r = 1; r < each.size(); ++r) {
    Packed& q = each[r];
    Tally t;
    Failures f;
    unpack(q, t, f);
    sink.merge(f, t);
    Meter m;
    std::vector<WorkerTime> workers;
    unpack(q, m, workers);
    sink.merge_meter(m);
    for (const WorkerTime& w : workers) sink.add_worker(w);
  }
}

// Whether this rank sees what rank 0 made above the split: the root when it is a directory of
// its own ("out/"), else the first directory below it. Without a shared mount a rank would
// make its subtrees under a root of its own and the tree would be reported whole.
bool sees_the_levels(const Plan& plan, const Split& split) {
  const std::string top = top_of(plan);
  // A glued root split at its first level: `top` is a subtree of rank 0's, made meanwhile.
  if (top != plan.root && split.depth < 2) return true;
  return fsys::presence(top) == fsys::Presence::present;
}

// What a rank that does not see the levels reports: all of its subtrees, first the root.
Failures unseen_share(const Plan& plan, const Split& split, int rank, int ranks,
                      std::span<const std::uint64_t> skip) {
  const auto r = static_cast<std::uint32_t>(rank), n = static_cast<std::uint32_t>(ranks);
  std::uint64_t mine = owned_subtrees(split, r, n);
  mine -= static_cast<std::uint64_t>(
      std::count_if(skip.begin(), skip.end(), [&](std::uint64_t i) { return i % n == r; }));
  Plan subtree = plan;
  subtree.levels = plan.levels - split.depth;
  const TreeSize each = measure(subtree);
  Failures f;
  // Below each top, which rank 0 made (those it could not are in `skip`).
  f.count = times_sat(each.directories, mine);
  f.files = times_sat(each.files, mine);
  f.first_path = plan.root;
  f.first_error.code = static_cast<int>(std::errc::no_such_file_or_directory);
  return f;  // no indices: the root comes before everything
}

// Every rank's share of the tree, after rank 0 has sent the plan (and made the levels).
// `sink` is rank 0's, which ends up with every rank's failures.
void walk_share(const Job& job, TreeSink& sink, int rank, int ranks) {
  const Plan& plan = job.plan;
  const Operation op = job.op;
  // --jobs auto: each rank widens its own subtrees' workers by measuring; the levels as for
  // auto_split_jobs.
  const std::uint32_t jobs = job.jobs;
  const std::uint32_t level_jobs = jobs == auto_jobs ? auto_split_jobs : jobs;
  const Split split = split_tree(
      plan, (jobs == auto_jobs ? auto_split_jobs : jobs) * static_cast<std::uint32_t>(ranks));
  const auto n = static_cast<std::uint32_t>(ranks);
  // Looking at what is there (not making or removing it), a rank takes the share of the rank
  // `shift` after it, so that no client reads what it wrote itself.
  const bool looks = op == Operation::check || op == Operation::verify || op == Operation::stat ||
                     op == Operation::rename;
  const auto r = (static_cast<std::uint32_t>(rank) + (looks ? job.shift : 0)) % n;
  if (job.alone) {
    if (rank == 0) walk_tree_jobs(plan, op, sink, jobs, job.order);
    return;
  }
  if (op == Operation::stat && job.order.random) {
    TreeSink mine = sink.part();
    look_in_random_order(plan, rank == 0 ? sink : mine, jobs, job.order.seed, r, n);
    gather(mine, sink, rank, ranks);
    return;
  }
  if (op == Operation::remove) {
    // Deepest first: every rank its subtrees, then, once all are done, rank 0 the levels.
    if (split.depth == 0) {
      if (rank == 0) walk_tree_jobs(plan, op, sink, jobs);
      return;
    }
    TreeSink mine = sink.part();
    sink.deepest_first();
    walk_subtrees(plan, op, rank == 0 ? sink : mine, jobs, split, r, n, {});
    gather(mine, sink, rank, ranks);
    if (rank == 0 && sink.done(0)) walk_levels(plan, op, sink, level_jobs, split);
    return;
  }
  // The subtrees whose top failed, or, first, whether Ctrl-C stopped rank 0 already.
  Packed skipped;
  if (rank == 0) {
    if (split.depth == 0) {
      walk_tree_jobs(plan, op, sink, jobs);  // nothing to share: rank 0 does it all
    } else {
      const std::vector<std::uint64_t> failed = walk_levels(plan, op, sink, level_jobs, split);
      skipped.put(sink.done(0) ? 0 : 1);
      for (const std::uint64_t k : failed) skipped.put(k);
    }
  }
  if (split.depth == 0) return;
  broadcast(skipped, rank);
  if (skipped.number() != 0) return;  // Ctrl-C on rank 0
  std::vector<std::uint64_t> skip((skipped.bytes().size() - 8) / 8);
  for (std::uint64_t& k : skip) k = skipped.number();
  TreeSink mine = sink.part();
  // A rank that does not see rank 0's levels makes nothing elsewhere; checking there finds the
  // subtrees missing by itself.
  if (op == Operation::make && rank != 0 && !sees_the_levels(plan, split)) {
    mine.merge(unseen_share(plan, split, rank, ranks, skip));
    gather(mine, sink, rank, ranks);
    return;
  }
  walk_subtrees(plan, op, rank == 0 ? sink : mine, jobs, split, r, n, skip);
  gather(mine, sink, rank, ranks);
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

  // Rank 0 sends 2 and the plan before the first walk, for the guard; 1 and the plan for every
  // walk of the tree (one, or one a timed phase); then 0 when there is no more (and no walk at
  // all after a usage error, a refusal, a dry run, --help, or the guard's refusal); then,
  // either way, the exit status. A walk ends with every rank's report gathered on rank 0, so a
  // phase's time there runs to the end of its last rank.
  int status = exit_usage;
  if (rank == 0) {
    bool alone = false;  // the guard found no root: rank 0 walks alone
    CommandLine command = parse_command_line(argc, argv, std::cout, std::cerr, "wtree-mpi");
    if (command.options) {
      // A batch job: Open MPI may hand rank 0 a terminal, but the output is the job's log.
      command.options->console_effects = false;
      command.options->ranks = static_cast<std::uint32_t>(ranks);
      const Options& options = *command.options;
      // Every walk sent to the ranks and shared among them.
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
        Packed p;
        p.put(1);
        pack(p, job);
        broadcast(p, rank);
        walk_share(job, sink, rank, ranks);
      };
      // Before the first: the ranks' check of what they see at the root.
      const auto before_work = [&](const Plan& plan, Operation op) {
        if (ranks == 1) return true;
        Job job;
        job.plan = plan;
        job.op = op;
        Packed p;
        p.put(2);
        pack(p, job);
        broadcast(p, rank);
        const guard::Decided d = guard::check(plan, op, rank, std::cerr, ranks);
        alone = d == guard::Decided::alone;
        return d != guard::Decided::refused;
      };
      status = run_wtree(options, std::cin, std::cout, std::cerr, walk, before_work);
    } else {
      status = command.status;
    }
    Packed p;
    p.put(0);
    broadcast(p, rank);
  } else {
    std::optional<StallWatch> stall;  // the walks' watch, from the first walk on
    for (;;) {
      Packed p;
      broadcast(p, rank);
      const std::uint64_t what = p.number();
      if (what == 0) break;
      const Job job = unpack_job(p);
      if (what == 2) {
        guard::check(job.plan, job.op, rank, std::cerr, ranks);
        continue;
      }
      // Counted for the watch alone: rank 0 reports what the share did.
      Progress progress(0, false, std::cerr);
      TreeSink unused(progress.ticker(), job.timed);
      unused.count_extra(job.count_extra);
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
      walk_share(job, unused, rank, ranks);
      stall->end();
    }
  }
  MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  MPI_Finalize();
  if (status == exit_interrupted) {
    if (rank == 0) end_interrupted();
    return 130;
  }
  return status;
}
