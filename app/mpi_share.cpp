#include "mpi_share.h"

#include <algorithm>
#include <system_error>

#include "base/internal/saturating.h"
#include "base/internal/system_facts.h"
#include "tree/jobs.h"
#include "tree/sink.h"

namespace {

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
Report unseen_share(const Plan& plan, const Split& split, std::uint32_t rank, std::uint32_t ranks,
                    std::span<const std::uint64_t> skip) {
  std::uint64_t mine = owned_pieces(split.subtrees, rank, ranks);
  mine -= static_cast<std::uint64_t>(
      std::count_if(skip.begin(), skip.end(), [&](std::uint64_t i) { return i % ranks == rank; }));
  Plan subtree = plan;
  subtree.levels = plan.levels - split.depth;
  const TreeSize each = measure(subtree);
  Report r;
  // Below each top, which rank 0 made (those it could not are in `skip`).
  r.failures.count = times_sat(each.directories, mine);
  r.failures.files = times_sat(each.files, mine);
  r.failures.first_path = plan.root;
  r.failures.first_error.code = static_cast<int>(std::errc::no_such_file_or_directory);
  return r;  // no indices: the root comes before everything
}

// Who walks and where a rank's report goes: rank 0's own part straight into the walk's sink,
// another rank's into a part of its own, gathered on rank 0 at the end.
struct Share {
  const Job& job;
  TreeSink& sink;
  TreeSink mine;
  int rank, ranks;
  std::ostream& err;
  std::uint32_t r, n;  // whose share this rank takes, of how many
  Split split;

  // This process's processor time from the start of its share: rank 0's is measured by the
  // walk that called it.
  fsys::Cpu begun = fsys::process_cpu();

  TreeSink& own() { return rank == 0 ? sink : mine; }
  void gather() {
    if (rank != 0) {
      const fsys::Cpu now = fsys::process_cpu();
      mine.used_cpu({now.user_ns - begun.user_ns, now.system_ns - begun.system_ns});
    }
    gather_reports(mine, sink, rank, ranks, err);
  }

  // Deepest first: every rank its subtrees, then, once all are done, rank 0 the levels.
  void remove() {
    if (split.depth == 0) {
      if (rank == 0) walk_tree_jobs(job.plan, job.op, sink, job.jobs);
      return;
    }
    sink.deepest_first();
    mine.deepest_first();
    walk_subtrees(job.plan, job.op, own(), job.jobs, split, r, n, {});
    gather();
    if (rank == 0 && sink.done(0))
      walk_levels(job.plan, job.op, sink, level_jobs(job.jobs, sink.report().width), split);
  }

  // Rank 0 walks the levels, then every rank its subtrees, passing over those whose top
  // failed (which rank 0 reported whole).
  void levels_then_subtrees() {
    if (split.depth == 0) {
      if (rank == 0) walk_tree_jobs(job.plan, job.op, sink, job.jobs);  // nothing to share
      return;
    }
    Packed skipped;  // whether Ctrl-C stopped rank 0 already, then the subtrees to pass over
    if (rank == 0) {
      const std::vector<std::uint64_t> failed =
          walk_levels(job.plan, job.op, sink, level_jobs(job.jobs), split);
      skipped.put(sink.done(0) ? 0 : 1);
      for (const std::uint64_t k : failed) skipped.put(k);
    }
    broadcast(skipped, rank);
    if (skipped.number() != 0) return;  // Ctrl-C on rank 0
    std::vector<std::uint64_t> skip((skipped.bytes().size() - 8) / 8);
    for (std::uint64_t& k : skip) k = skipped.number();
    // A rank that does not see rank 0's levels makes nothing elsewhere; checking there finds
    // the subtrees missing by itself.
    if (job.op == Operation::make && rank != 0 && !sees_the_levels(job.plan, split))
      mine.merge(unseen_share(job.plan, split, r, n, skip));
    else
      walk_subtrees(job.plan, job.op, own(), job.jobs, split, r, n, skip);
    gather();
  }
};

}  // namespace

void walk_share(const Job& job, TreeSink& sink, int rank, int ranks, std::ostream& err) {
  const auto n = static_cast<std::uint32_t>(ranks);
  // Looking at what is there (not making or removing it), a rank takes the share of the rank
  // `shift` after it, so that no client reads what it wrote itself.
  const Operation op = job.op;
  if (walks_nothing(job.plan, op)) return;  // the same on every rank: none waits for another
  const bool looks = op == Operation::check || op == Operation::verify || op == Operation::stat ||
                     op == Operation::rename || op == Operation::read;
  const auto r = (static_cast<std::uint32_t>(rank) + (looks ? job.shift : 0)) % n;
  if (job.alone) {
    if (rank == 0) walk_tree_jobs(job.plan, op, sink, job.jobs, job.order);
    return;
  }
  // --jobs auto: each rank widens its own subtrees' workers by measuring; the split as for
  // level_jobs workers on every rank.
  Share share{job,  sink,  sink.part(),
              rank, ranks, err,
              r,    n,     split_tree(job.plan, level_jobs(job.jobs) * n)};
  if (op == Operation::stat && job.order.random) {
    look_in_random_order(job.plan, share.own(), job.jobs, job.order.seed, r, n);
    share.gather();
  } else if (op == Operation::remove) {
    share.remove();
  } else {
    share.levels_then_subtrees();
  }
}
