// Walks shared among threads and processes: who takes which subtrees, and how their reports
// become one.
#include "tree/jobs.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "base/internal/saturating.h"
#include "counts.h"
#include "walker.h"

namespace {

// Runs `work(thread)` on `jobs` threads numbered from 0, this one (0) among them, and waits for
// all.
template <class Work>
void on_threads(std::uint32_t jobs, const Work& work) {
  std::vector<std::thread> threads;
  for (std::uint32_t j = 1; j < jobs; ++j) threads.emplace_back([&work, j] { work(j); });
  work(0);
  for (std::thread& t : threads) t.join();
}

// A worker's part handed back: what it did, and that it is done now.
void hand_back(TreeSink& sink, std::mutex& mutex, const TreeSink& part, std::uint32_t thread) {
  std::lock_guard lock(mutex);
  sink.merge(part);
  sink.worker_done(thread, part.items());
}

// Number `n` (below children^depth) as the indices of a directory at `depth`, into `out`.
void indices_of(std::uint64_t n, std::int32_t depth, std::int64_t children,
                std::vector<std::int64_t>& out) {
  out.assign(static_cast<std::size_t>(depth), 0);
  const auto c = static_cast<std::uint64_t>(children);
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    *it = static_cast<std::int64_t>(n % c) + 1;
    n /= c;
  }
}

// What workers share: the next piece of work, and the failures, merged as pieces end.
struct Shared {
  std::mutex mutex;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
};

}  // namespace

Split split_tree(const Plan& plan, std::uint32_t jobs) {
  Split s;
  if (jobs <= 1 || plan.levels < 2 || plan.children < 2) return s;
  const std::uint64_t wanted = 4 * static_cast<std::uint64_t>(jobs);
  std::uint64_t count = 1;
  for (std::int32_t d = 1; d < plan.levels; ++d) {
    count *= static_cast<std::uint64_t>(plan.children);  // below wanted before: no overflow
    s = {d, count};
    if (count >= wanted) break;
  }
  return s;
}

namespace {

// Removing the levels above the split, once the subtrees below it are gone: deepest level
// first, each directory's children by one worker.
void remove_levels(const Plan& plan, TreeSink& sink, std::uint32_t jobs, const Split& split) {
  const TreeRoot root(plan, Operation::remove, false);
  if (root.opened().error) {
    // What the walks of the subtrees did not deal with: the levels down to the split.
    root.failed(plan, Operation::remove, sink, directories_below(split.depth, plan.children), 0);
    return;
  }
  std::uint64_t parents = split.subtrees / static_cast<std::uint64_t>(plan.children);
  for (std::int32_t k = split.depth; k >= 1; --k) {
    Shared shared;
    on_threads(static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs, parents)),
               [&](std::uint32_t thread) {
                 std::vector<std::int64_t> prefix;
                 TreeSink part = sink.part();
                 part.deepest_first();
                 for (;;) {
                   const std::uint64_t i = shared.next++;
                   if (i >= parents || shared.stop) break;
                   indices_of(i, k - 1, plan.children, prefix);
                   Walker(plan, Operation::remove, part, {}, root.dir(), k).run(prefix);
                   if (!part.done(0)) shared.stop = true;
                 }
                 hand_back(sink, shared.mutex, part, thread);
               });
    if (shared.stop) return;
    parents /= static_cast<std::uint64_t>(plan.children);
  }
}

}  // namespace

std::vector<std::uint64_t> walk_levels(const Plan& plan, Operation op, TreeSink& sink,
                                       std::uint32_t jobs, const Split& split) {
  if (op == Operation::remove) {
    remove_levels(plan, sink, jobs, split);
    return {};
  }
  const auto c = static_cast<std::uint64_t>(plan.children);
  std::vector<std::uint64_t> failed;
  const TreeRoot root(plan, op, op == Operation::make);
  if (root.opened().error) {
    // Nothing can be: every subtree's top is missing.
    const TreeSize size = measure(plan);
    root.failed(plan, op, sink, size.directories, size.files);
    for (std::uint64_t n = 0; n < split.subtrees; ++n) failed.push_back(n);
    return failed;
  }
  // The directories of the level above that exist, by number; the root to begin with.
  std::vector<std::uint64_t> parents{0};
  for (std::int32_t k = 1; k <= split.depth; ++k) {
    Shared shared;
    std::vector<std::uint64_t> made;
    on_threads(static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs, parents.size())),
               [&](std::uint32_t thread) {
                 std::vector<std::int64_t> prefix, last;
                 TreeSink part = sink.part();
                 part.collect_last_indices(&last);
                 for (;;) {
                   const std::uint64_t i = shared.next++;
                   if (i >= parents.size() || shared.stop) break;
                   indices_of(parents[i], k - 1, plan.children, prefix);
                   last.clear();
                   Walker(plan, op, part, {}, root.dir(), k).run(prefix);
                   const bool go_on = part.done(0);
                   std::lock_guard lock(shared.mutex);
                   for (std::int64_t n = 1; n <= plan.children; ++n)
                     if (std::find(last.begin(), last.end(), n) == last.end())
                       made.push_back(parents[i] * c + static_cast<std::uint64_t>(n - 1));
                   if (!go_on) shared.stop = true;
                 }
                 hand_back(sink, shared.mutex, part, thread);
               });
    if (shared.stop) return {};
    std::sort(made.begin(), made.end());
    parents = std::move(made);
  }
  // The subtrees whose top is missing: those of the directories that failed, and those below
  // them, never tried.
  auto it = parents.begin();
  for (std::uint64_t n = 0; n < split.subtrees; ++n) {
    if (it != parents.end() && *it == n)
      ++it;
    else
      failed.push_back(n);
  }
  return failed;
}

void walk_subtrees(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs,
                   const Split& split, std::uint32_t rank, std::uint32_t ranks,
                   std::span<const std::uint64_t> skip) {
  // This part's subtrees are rank, rank + ranks, ...: the next one is the rank + ranks * i.
  const std::uint64_t mine = owned_subtrees(split, rank, ranks);
  // Made by the walk of the levels, or another process's: never made here.
  const TreeRoot root(plan, op, false);
  if (root.opened().error) {
    Plan below = plan;
    below.levels -= split.depth;
    const TreeSize each = measure(below);
    std::uint64_t tried = mine;
    for (const std::uint64_t n : skip)
      if (n % ranks == rank) --tried;
    root.failed(plan, op, sink, times_sat(each.directories, tried), times_sat(each.files, tried));
    return;
  }
  const std::string data = op == Operation::make || op == Operation::verify ? file_data(plan) : "";
  Shared shared;
  on_threads(static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs, mine)),
             [&](std::uint32_t thread) {
               std::vector<std::int64_t> prefix;
               TreeSink part = sink.part();
               if (op == Operation::remove) part.deepest_first();
               for (;;) {
                 const std::uint64_t i = shared.next++;
                 if (i >= mine || shared.stop) break;
                 const std::uint64_t n = rank + static_cast<std::uint64_t>(ranks) * i;
                 if (std::binary_search(skip.begin(), skip.end(), n)) continue;
                 indices_of(n, split.depth, plan.children, prefix);
                 Walker(plan, op, part, data, root.dir()).run(prefix);
                 if (!part.done(0)) shared.stop = true;
               }
               hand_back(sink, shared.mutex, part, thread);
             });
}

std::uint64_t owned_subtrees(const Split& split, std::uint32_t rank, std::uint32_t ranks) {
  return split.subtrees > rank ? (split.subtrees - rank + ranks - 1) / ranks : 0;
}

void look_in_random_order(const Plan& plan, TreeSink& sink, std::uint32_t jobs, std::uint64_t seed,
                          std::uint32_t rank, std::uint32_t ranks) {
  const Entries entries(plan);
  const TreeRoot root(plan, Operation::stat, false);
  if (root.opened().error) {
    const TreeSize size = measure(plan);
    if (rank == 0) root.failed(plan, Operation::stat, sink, size.directories, size.files);
    return;
  }
  const Shuffle order(entries.count(), seed);
  constexpr std::uint64_t block = 4096;
  const std::uint64_t blocks = (entries.count() + block - 1) / block;
  const std::uint64_t mine = blocks > rank ? (blocks - rank + ranks - 1) / ranks : 0;
  Shared shared;
  on_threads(static_cast<std::uint32_t>(std::clamp<std::uint64_t>(mine, 1, jobs)),
             [&](std::uint32_t thread) {
               TreeSink part = sink.part();
               for (;;) {
                 const std::uint64_t i = shared.next++;
                 if (i >= mine || shared.stop) break;
                 const std::uint64_t b = rank + static_cast<std::uint64_t>(ranks) * i;
                 look_at_entries(plan, part, root.dir(), entries, order, b * block,
                                 std::min(entries.count(), (b + 1) * block));
                 if (!part.done(0)) shared.stop = true;
               }
               hand_back(sink, shared.mutex, part, thread);
             });
}

void walk_tree_jobs(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs,
                    const Order& order) {
  if (op == Operation::stat && order.random)
    return look_in_random_order(plan, sink, jobs, order.seed);
  const Split split = split_tree(plan, jobs);
  if (split.depth == 0) {
    walk_tree(plan, op, sink);
    sink.worker_done(0, sink.items());
    return;
  }
  if (op == Operation::remove) {  // deepest first: the subtrees, then the levels above them
    sink.deepest_first();
    walk_subtrees(plan, op, sink, jobs, split, 0, 1, {});
    if (sink.done(0)) walk_levels(plan, op, sink, jobs, split);
    return;
  }
  const std::vector<std::uint64_t> failed = walk_levels(plan, op, sink, jobs, split);
  if (!sink.done(0)) return;
  walk_subtrees(plan, op, sink, jobs, split, 0, 1, failed);
}
