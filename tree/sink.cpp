/*
 * Gathers what a walk reports: tallies, failures, operation figures and each worker's time,
 * passing progress on to an optional ticker that can ask the walk to stop. Workers fill sinks of
 * their own, which are then merged into one. Whatever order the parts arrive in, the failure shown
 * first is chosen by its place in the tree.
 */
#include "tree/sink.h"

#include <algorithm>
#include <chrono>

#include "base/internal/saturating.h"

bool TreeSink::done(std::uint64_t n) {
  items_ = add_sat(items_, n);
  // False tells the walk to stop; without a ticker it goes on. The items are counted either way.
  return ticker_.advance == nullptr || ticker_.advance(ticker_.context, n);
}

void TreeSink::did(Op op, std::uint64_t n, std::uint64_t bytes) {
  OpStats& s = meter_[op];
  add(s.count, n);
  add(s.bytes, bytes);
  if (ticker_.did != nullptr) ticker_.did(ticker_.context, op, n, bytes);
}

std::int64_t TreeSink::now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TreeSink::took(Op op, std::int64_t since) {
  // Clamped at 0, since a negative span made unsigned would become an enormous latency.
  meter_[op].latency.add(static_cast<std::uint64_t>(std::max<std::int64_t>(0, now() - since)));
}

void TreeSink::worker_done(std::uint32_t thread, std::uint64_t items, std::uint32_t rank) {
  add_worker({rank, thread, items, static_cast<double>(now() - start_) / 1e9});
}

void TreeSink::add_worker(const WorkerTime& w) {
  for (WorkerTime& mine : workers_)
    if (mine.rank == w.rank && mine.thread == w.thread) {
      // A thread number reports again when a later stage reuses it, as when the subtrees follow
      // the levels above them. Its items add up, but its seconds run from the sink's start, so the
      // latest end is kept rather than a sum.
      mine.items = add_sat(mine.items, w.items);
      mine.seconds = std::max(mine.seconds, w.seconds);
      return;
    }
  workers_.push_back(w);
}

bool TreeSink::stop_now() {
  return ticker_.stop_now != nullptr && ticker_.stop_now(ticker_.context);
}

void TreeSink::add(std::uint64_t& to, std::uint64_t n) { to = add_sat(to, n); }

void TreeSink::failed(std::string_view path, SystemError error, std::uint64_t n,
                      std::uint64_t files, std::span<const std::int64_t> at, Problem problem) {
  // Only the first failure keeps its details; later ones just add to the counts.
  if (failures_.count == 0 && failures_.files == 0) {
    failures_.first_path = path;
    failures_.first_error = error;
    failures_.first_problem = problem;
    failures_.first_at.assign(at.begin(), at.end());
  }
  // walk_levels reads these indices to tell which children of a directory failed; those not listed
  // count as made and are descended into next.
  if (last_ != nullptr && !at.empty()) last_->push_back(at.back());
  add(failures_.count, n);
  add(failures_.files, files);
}

void TreeSink::made_directory(bool found) {
  add(found ? tally_.found_directories : tally_.made_directories, 1);
}

void TreeSink::made_file(bool found) { add(found ? tally_.found_files : tally_.made_files, 1); }

void TreeSink::removed_directory(bool gone) {
  add(gone ? tally_.missing_directories : tally_.removed_directories, 1);
}

void TreeSink::removed_file(bool gone) {
  add(gone ? tally_.missing_files : tally_.removed_files, 1);
}

void TreeSink::not_there(std::uint64_t directories, std::uint64_t files) {
  add(tally_.missing_directories, directories);
  add(tally_.missing_files, files);
  // Entered in the meter as well, under the calls that would have removed them.
  missing(Op::rmdir, directories);
  missing(Op::unlink, files);
}

void Tally::add(const Tally& other) {
  // Every counter must be in this list: one left out would be lost when parts are merged.
  for (auto [to, from] : {std::pair{&made_directories, other.made_directories},
                          {&made_files, other.made_files},
                          {&found_directories, other.found_directories},
                          {&found_files, other.found_files},
                          {&removed_directories, other.removed_directories},
                          {&removed_files, other.removed_files},
                          {&missing_directories, other.missing_directories},
                          {&missing_files, other.missing_files},
                          {&extra, other.extra}})
    *to = add_sat(*to, from);
}

void TreeSink::merge(const TreeSink& part) {
  merge(part.failures_, part.tally_);
  width_ = std::max(width_, part.width_);
  meter_.merge(part.meter_);
  for (const WorkerTime& w : part.workers_) add_worker(w);
}

void TreeSink::merge(const Failures& other, const Tally& tally) {
  tally_.add(tally);
  // The tally above counts even without failures. Going on with none would let the empty first_at
  // pass for an ancestor and, in depth-first order, wipe the details already held.
  if (other.count == 0 && other.files == 0) return;
  const std::vector<std::int64_t>&a = other.first_at, &b = failures_.first_at;
  // The first differing index decides: {1, 2} comes before {1, 3}. When one place is the start of
  // the other, as {1} and {1, 2}, the order of the walk decides: {1} first normally, {1, 2} first
  // when going deepest first. Equal places keep the failure already held.
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // Depth first: an ancestor before what is below it; deepest first: after it.
  const bool before = x != a.end() && y != b.end() ? *x < *y
                      : deepest_first_             ? x != a.end()
                                                   : y != b.end();
  if ((failures_.count == 0 && failures_.files == 0) || before) {
    failures_.first_path = other.first_path;
    failures_.first_error = other.first_error;
    failures_.first_problem = other.first_problem;
    failures_.first_at = other.first_at;
  }
  add(failures_.count, other.count);
  add(failures_.files, other.files);
}
