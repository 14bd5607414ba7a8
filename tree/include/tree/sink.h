// Where a walk reports as it goes: into its Report (report.h), and to its Ticker (how far it is,
// and whether it must stop). The sink also holds how the walk reports (its ticker, whether
// calls are timed, whether checking counts extra entries, the order failures are judged in),
// which its parts share and its report does not carry. Workers on several threads each report
// to a part of their own, merged when they end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_error.h"
#include "tree/report.h"

// Where a walk tells how far it is, and learns that it must stop (Ctrl-C): plain functions on
// a context, so that the engine knows nothing of the program that shows a progress line.
// Workers on several threads call them at once.
struct Ticker {
  void* context = nullptr;
  bool (*advance)(void* context, std::uint64_t n) = nullptr;  // `n` more done; false: stop
  bool (*stop_now)(void* context) = nullptr;                  // looked at now
  // `n` more operations of kind `op` done, moving `bytes`: for a view of the run as it goes.
  void (*did)(void* context, Op op, std::uint64_t n, std::uint64_t bytes) = nullptr;
  // A call of kind `op` took `ns`: for the view's latency as it goes.
  void (*took)(void* context, Op op, std::uint64_t ns) = nullptr;
};

class TreeSink {
 public:
  // Nanoseconds on a steady clock (times are kept as numbers: this header is also compiled
  // into programs whose literals are GBK, which the standard's <chrono> can't be).
  static std::int64_t now();
  // `timed`: each operation's call is timed into the meter's latencies (two clock reads).
  explicit TreeSink(Ticker ticker = {}, bool timed = true, std::int64_t start = now())
      : ticker_(ticker), timed_(timed), start_(start) {}
  // A sink for one worker of the same walk: its ticker, options and start, an empty report.
  TreeSink part() const {
    TreeSink p(ticker_, timed_, start_);
    p.count_extra_ = count_extra_;
    p.deepest_first_ = deepest_first_;
    return p;
  }

  // What the walk has reported so far.
  const Report& report() const { return report_; }
  // Takes in the report of another part of the same walk (see Report::merge), in the order
  // this walk judges failures in.
  void merge(const Report& part) { report_.merge(part, deepest_first_); }

  // How the walk reports. A ticker in place of the walk's (one that also counts for choosing
  // the width); whether checking must count the entries the plan does not name (-v says how
  // many: then it lists the leaves too, which otherwise their parents' listings answer for);
  // failures judged deepest first (removing).
  const Ticker& ticker() const { return ticker_; }
  void retick(Ticker t) { ticker_ = t; }
  bool timed() const { return timed_; }
  void count_extra(bool yes) { count_extra_ = yes; }
  bool counts_extra() const { return count_extra_; }
  void deepest_first() { deepest_first_ = true; }
  // Also collect the last index of every failure's place into `last` (for a walk of one level,
  // whose failures are all siblings).
  void collect_last_indices(std::vector<std::int64_t>* last) { last_ = last; }

  // `n` more directories or files dealt with. False once the walk must stop.
  bool done(std::uint64_t n);
  std::uint64_t items() const { return items_; }
  // Whether the walk must stop, looked at now rather than at the next check.
  bool stop_now();

  // `n` directories and `files` files that will not be (made, whole or removed), the first of
  // them at `path`, which stands at `at` in the tree (see Failures::first_at).
  void failed(std::string_view path, SystemError error, std::uint64_t n, std::uint64_t files = 0,
              std::span<const std::int64_t> at = {}, Problem problem = {});

  // What became of a directory or file: made (`found`: there already), checked whole, removed
  // (`gone`: not there), or a part of the tree not there at all.
  void made_directory(bool found);
  void made_file(bool found);
  void checked_directory() { add(report_.tally.found_directories, 1); }
  void checked_file() { add(report_.tally.found_files, 1); }
  void removed_directory(bool gone);
  void removed_file(bool gone);
  void not_there(std::uint64_t directories, std::uint64_t files);
  void extra(std::uint64_t n) { add(report_.tally.extra, n); }
  // --jobs auto: the width the walk chose by measuring (0: none chosen).
  void chose_width(std::uint32_t width) { report_.width = width; }

  // The operations, by kind: `n` done, moving `bytes`; found there already (making); not there
  // or left (removing); entries a listing gave; how long one call took.
  // Processor time the walk's process used (measured around it), taken into the report.
  void used_cpu(const CpuTime& t) {
    add(report_.cpu.user_ns, t.user_ns);
    add(report_.cpu.system_ns, t.system_ns);
  }
  void did(Op op, std::uint64_t n = 1, std::uint64_t bytes = 0);
  void found(Op op) { add(report_.meter[op].found, 1); }
  void missing(Op op, std::uint64_t n) { add(report_.meter[op].missing, n); }
  void left(Op op, std::uint64_t n) { add(report_.meter[op].left, n); }
  void listed(std::uint64_t entries) { add(report_.meter[Op::list].entries, entries); }
  // A call of `op` that began at `since` (now()) has ended now.
  void took(Op op, std::int64_t since);

  // The walk's start, and its workers' ends: `thread` is done now, having dealt with `items`.
  // Entries for one thread add up.
  std::int64_t start() const { return start_; }
  void worker_done(std::uint32_t thread, std::uint64_t items);

 private:
  static void add(std::uint64_t& to, std::uint64_t n);

  // How the walk reports: the same for all its parts.
  Ticker ticker_;
  bool timed_;
  bool count_extra_ = true;
  bool deepest_first_ = false;
  std::int64_t start_;
  std::vector<std::int64_t>* last_ = nullptr;
  // What it reports.
  std::uint64_t items_ = 0;
  Report report_;
};
