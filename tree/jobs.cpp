// Walks shared among threads and processes: who takes which subtrees, and how their reports
// become one.
#include "tree/jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

// Workers whose number is chosen by measuring: one at first, then twice as many as long as the
// rate (directories and files a second) grows by more than a tenth, up to max_jobs; then the
// best width for the rest, the others ending after the subtree they are in.
struct Pool {
  // `walk`: the walk's own ticker, which the pool's passes on to; set before any worker starts,
  // so that the workers only read it.
  explicit Pool(Ticker walk) : inner(walk) {}
  std::atomic<std::uint32_t> width{1};
  std::atomic<std::uint64_t> items{0};
  const Ticker inner;

  // `part` (a part of the walk's sink, with its ticker) counts into the pool as it goes, and
  // still tells the walk's ticker: only while the width is measured (a shared count costs every
  // worker's every item).
  void count_into(TreeSink& part) {
    if (!measuring_) return;
    Ticker t = inner;
    t.context = this;
    t.advance = [](void* p, std::uint64_t n) {
      auto& pool = *static_cast<Pool*>(p);
      pool.items.fetch_add(n, std::memory_order_relaxed);
      return pool.inner.advance == nullptr || pool.inner.advance(pool.inner.context, n);
    };
    t.stop_now = [](void* p) {
      auto& pool = *static_cast<Pool*>(p);
      return pool.inner.stop_now != nullptr && pool.inner.stop_now(pool.inner.context);
    };
    t.did = [](void* p, Op op, std::uint64_t n, std::uint64_t bytes) {
      auto& pool = *static_cast<Pool*>(p);
      if (pool.inner.did != nullptr) pool.inner.did(pool.inner.context, op, n, bytes);
    };
    t.took = [](void* p, Op op, std::uint64_t ns) {
      auto& pool = *static_cast<Pool*>(p);
      if (pool.inner.took != nullptr) pool.inner.took(pool.inner.context, op, ns);
    };
    part.retick(t);
  }

  // The rate of the workers now at work, measured until they have done enough items a worker
  // for a steady figure (after a short least time, so that quick calls are averaged over many;
  // at most a longest time, so that slow ones don't hold up the widening), or until `done` says
  // all the work is taken or a worker has ended (woken then).
  template <class Done>
  double rate(const Done& done) {
    constexpr auto least = std::chrono::milliseconds(20);
    constexpr auto most = std::chrono::milliseconds(250);
    constexpr std::uint64_t enough_each = 16;
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = items;
    const std::uint64_t enough = enough_each * width;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        const auto spent = std::chrono::steady_clock::now() - start;
        if (ended_ != 0 || done() || spent >= most || (spent >= least && items - before >= enough))
          break;
        woken_.wait_for(lock, std::chrono::milliseconds(2));
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(items - before) / seconds;
  }

  // Runs `worker(thread)` on `jobs` threads (no more than there are `pieces` of work, one at
  // least), or, for auto_jobs, on threads widened by measuring: the width kept, or 0.
  template <class Worker, class Done>
  std::uint32_t run(std::uint32_t jobs, std::uint64_t pieces, const Worker& worker,
                    const Done& done) {
    if (jobs == auto_jobs) {
      measuring_ = true;
      return widen(worker, done);
    }
    width = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(pieces, 1, jobs));
    on_threads(width, worker);
    return 0;
  }

  // Runs `worker(thread)` on threads widened by measuring; the width kept.
  template <class Worker, class Done>
  std::uint32_t widen(const Worker& worker, const Done& done) {
    const auto run = [&](std::uint32_t thread) {
      worker(thread);
      {
        std::lock_guard lock(mutex_);
        ++ended_;
      }
      woken_.notify_all();
    };
    std::vector<std::thread> threads;
    threads.emplace_back(run, 0u);
    std::uint32_t best = 1;
    double best_rate = rate(done);
    while (best * 2 <= max_jobs && !done()) {
      const std::uint32_t wider = best * 2;
      width = wider;
      for (std::uint32_t j = best; j < wider; ++j) threads.emplace_back(run, j);
      const double r = rate(done);
      if (done() || r <= best_rate * 1.1) break;
      best = wider;
      best_rate = r;
    }
    width = best;
    for (std::thread& t : threads) t.join();
    return best;
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  std::uint32_t ended_ = 0;  // workers that have ended: all the work is taken
  bool measuring_ = false;   // set before any worker starts
};

// A worker's part handed back as the ranks of wtree-mpi hand theirs, through the report's
// encoding: every threaded walk then also tries what the processes rely on.
void hand_back(TreeSink& sink, std::mutex& mutex, TreeSink& part, std::uint32_t thread) {
  part.worker_done(thread, part.items());
  const std::vector<char> bytes = encode(part.report());
  std::lock_guard lock(mutex);
  sink.merge(decode(bytes).value());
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

// What workers share: the next piece of work, whether to stop, and the lock their hand-overs
// and results take.
struct Shared {
  std::mutex mutex;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
};

// The pieces numbered rank, rank + ranks, rank + 2 ranks, ... of `pieces` (numbered from 0),
// taken one at a time by workers as they come free: `jobs` of them at most, or, for auto_jobs,
// as many as measuring finds worth it (chosen into `sink`). `each(part, n)` does piece n into
// a worker's part of `sink`; false: the walk must stop.
template <class Each>
void share_pieces(TreeSink& sink, std::uint32_t jobs, std::uint64_t pieces, std::uint32_t rank,
                  std::uint32_t ranks, const Each& each) {
  const std::uint64_t mine = owned_pieces(pieces, rank, ranks);
  Shared shared;
  Pool pool(sink.ticker());
  const auto worker = [&](std::uint32_t thread) {
    TreeSink part = sink.part();
    pool.count_into(part);
    for (;;) {
      if (thread >= pool.width) break;  // the pool was made narrower: this worker ends
      const std::uint64_t i = shared.next++;
      if (i >= mine || shared.stop) break;
      if (!each(part, rank + static_cast<std::uint64_t>(ranks) * i)) shared.stop = true;
    }
    hand_back(sink, shared.mutex, part, thread);
  };
  sink.chose_width(
      pool.run(jobs, mine, worker, [&] { return shared.next >= mine || shared.stop; }));
}

// One level of the directories above the split: the children of `parents` directories at
// depth k - 1 (the i-th of them numbered parent(i) among its level's), each directory's
// children by one worker, `jobs` at most at once. `made(i, last)`, under the lock, is told the
// last indices of the children of parent i that failed. False: the walk must stop.
template <class Parent, class Made>
bool walk_level(const Plan& plan, Operation op, TreeSink& sink, std::uint32_t jobs,
                const TreeRoot& root, std::int32_t k, std::uint64_t parents, const Parent& parent,
                const Made& made) {
  Shared shared;
  on_threads(static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs, parents)),
             [&](std::uint32_t thread) {
               std::vector<std::int64_t> prefix, last;
               TreeSink part = sink.part();
               part.collect_last_indices(&last);
               for (;;) {
                 const std::uint64_t i = shared.next++;
                 if (i >= parents || shared.stop) break;
                 indices_of(parent(i), k - 1, plan.children, prefix);
                 last.clear();
                 Walker(plan, op, part, {}, root.dir(), k).run(prefix);
                 const bool go_on = part.done(0);
                 std::lock_guard lock(shared.mutex);
                 made(i, last);
                 if (!go_on) shared.stop = true;
               }
               hand_back(sink, shared.mutex, part, thread);
             });
  return !shared.stop;
}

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

std::uint32_t level_jobs(std::uint32_t jobs, std::uint32_t chosen) {
  if (jobs != auto_jobs) return jobs;
  return chosen != 0 ? chosen : auto_split_jobs;
}

std::uint64_t owned_pieces(std::uint64_t pieces, std::uint32_t rank, std::uint32_t ranks) {
  return pieces > rank ? (pieces - rank + ranks - 1) / ranks : 0;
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
  sink.deepest_first();
  std::uint64_t parents = split.subtrees / static_cast<std::uint64_t>(plan.children);
  for (std::int32_t k = split.depth; k >= 1; --k) {
    const auto itself = [](std::uint64_t i) { return i; };
    const auto nothing = [](std::uint64_t, const std::vector<std::int64_t>&) {};
    if (!walk_level(plan, Operation::remove, sink, jobs, root, k, parents, itself, nothing)) return;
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
    std::vector<std::uint64_t> made;
    const auto numbered = [&](std::uint64_t i) { return parents[i]; };
    const auto note = [&](std::uint64_t i, const std::vector<std::int64_t>& last) {
      for (std::int64_t n = 1; n <= plan.children; ++n)
        if (std::find(last.begin(), last.end(), n) == last.end())
          made.push_back(parents[i] * c + static_cast<std::uint64_t>(n - 1));
    };
    if (!walk_level(plan, op, sink, jobs, root, k, parents.size(), numbered, note)) return {};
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
  // Made by the walk of the levels, or another process's: never made here.
  const TreeRoot root(plan, op, false);
  if (root.opened().error) {
    Plan below = plan;
    below.levels -= split.depth;
    const TreeSize each = measure(below);
    std::uint64_t tried = owned_pieces(split.subtrees, rank, ranks);
    for (const std::uint64_t n : skip)
      if (n % ranks == rank) --tried;
    root.failed(plan, op, sink, times_sat(each.directories, tried), times_sat(each.files, tried));
    return;
  }
  if (op == Operation::remove) sink.deepest_first();
  const std::string data = op == Operation::make || op == Operation::verify ||
                                   op == Operation::create || op == Operation::read
                               ? file_data(plan)
                               : "";
  share_pieces(sink, jobs, split.subtrees, rank, ranks, [&](TreeSink& part, std::uint64_t n) {
    if (std::binary_search(skip.begin(), skip.end(), n)) return true;
    std::vector<std::int64_t> at;
    indices_of(n, split.depth, plan.children, at);
    Walker(plan, op, part, data, root.dir()).run(at);
    return part.done(0);
  });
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
  share_pieces(sink, jobs, blocks, rank, ranks, [&](TreeSink& part, std::uint64_t b) {
    look_at_entries(plan, part, root.dir(), entries, order, b * block,
                    std::min(entries.count(), (b + 1) * block));
    return part.done(0);
  });
}

void walk_tree_jobs(const Plan& given, Operation asked, TreeSink& sink, std::uint32_t jobs,
                    const Order& order) {
  const auto [plan, op] = walk_of(given, asked);
  if (walks_nothing(plan, op)) return;
  if (op == Operation::stat && order.random)
    return look_in_random_order(plan, sink, jobs, order.seed);
  const Split split = split_tree(plan, level_jobs(jobs));
  if (split.depth == 0) {
    walk_tree(plan, op, sink);
    sink.worker_done(0, sink.items());
    return;
  }
  if (op == Operation::remove) {  // deepest first: the subtrees, then the levels above them
    walk_subtrees(plan, op, sink, jobs, split, 0, 1, {});
    if (sink.done(0)) walk_levels(plan, op, sink, level_jobs(jobs, sink.report().width), split);
    return;
  }
  const std::vector<std::uint64_t> failed = walk_levels(plan, op, sink, level_jobs(jobs), split);
  if (!sink.done(0)) return;
  walk_subtrees(plan, op, sink, jobs, split, 0, 1, failed);
}
