/*
 * Gathers what one walk does into a Report and passes progress on to an optional ticker. The walk
 * calls did, took, failed and the tally methods as it goes, and done after each piece of work to
 * learn whether to go on. Ticker callbacks may be null, and then only the report is kept.
 */
#include "tree/sink.h"

#include <algorithm>
#include <chrono>

#include "base/internal/saturating.h"

// False asks the caller to stop, as look_at_entries does; without an advance callback the walk
// goes on.
bool TreeSink::done(std::uint64_t n) {
  items_ = add_sat(items_, n);
  return ticker_.advance == nullptr || ticker_.advance(ticker_.context, n);
}

void TreeSink::did(Op op, std::uint64_t n, std::uint64_t bytes) {
  OpStats& s = report_.meter[op];
  add(s.count, n);
  add(s.bytes, bytes);
  if (ticker_.did != nullptr) ticker_.did(ticker_.context, op, n, bytes);
}

// The steady clock doesn't jump when the system time is set, so differences are usable as
// durations.
std::int64_t TreeSink::now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// `since` must come from now(), whose starting point is arbitrary.
void TreeSink::took(Op op, std::int64_t since) {
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(0, now() - since));
  report_.meter[op].latency.add(ns);
  if (ticker_.took != nullptr) ticker_.took(ticker_.context, op, ns);
}

// Goes through merge so that a thread reporting twice keeps one entry, with its items added and
// the longer time since start_.
void TreeSink::worker_done(std::uint32_t thread, std::uint64_t items) {
  Report mine;
  mine.workers.push_back({0, thread, items, static_cast<double>(now() - start_) / 1e9});
  report_.merge(mine);
}

bool TreeSink::stop_now() {
  return ticker_.stop_now != nullptr && ticker_.stop_now(ticker_.context);
}

void TreeSink::add(std::uint64_t& to, std::uint64_t n) { to = add_sat(to, n); }

void TreeSink::failed(std::string_view path, SystemError error, std::uint64_t n,
                      std::uint64_t files, std::span<const std::int64_t> at, Problem problem) {
  // First here means first called; between sinks, merge compares the places in `at`.
  if (report_.failures.count == 0 && report_.failures.files == 0) {
    report_.failures.first_path = path;
    report_.failures.first_error = error;
    report_.failures.first_problem = problem;
    report_.failures.first_at.assign(at.begin(), at.end());
  }
  // An empty `at` is the root itself and has no last step to note.
  if (last_ != nullptr && !at.empty()) last_->push_back(at.back());
  add(report_.failures.count, n);
  add(report_.failures.files, files);
}

void TreeSink::made_directory(bool found) {
  add(found ? report_.tally.found_directories : report_.tally.made_directories, 1);
}

void TreeSink::made_file(bool found) {
  add(found ? report_.tally.found_files : report_.tally.made_files, 1);
}

void TreeSink::removed_directory(bool gone) {
  add(gone ? report_.tally.missing_directories : report_.tally.removed_directories, 1);
}

void TreeSink::removed_file(bool gone) {
  add(gone ? report_.tally.missing_files : report_.tally.removed_files, 1);
}

// What is missing counts both in the tally and under the operation that would have removed it.
void TreeSink::not_there(std::uint64_t directories, std::uint64_t files) {
  add(report_.tally.missing_directories, directories);
  add(report_.tally.missing_files, files);
  missing(Op::rmdir, directories);
  missing(Op::unlink, files);
}
