// Where a walk reports: what it did of the tree (Tally), what it could not do (Failures, first
// in depth-first order), how far it is and whether it must stop (Ticker). Workers on several
// threads each report to a sink of their own, merged when they end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system_error.h"
#include "tree/meter.h"

// Why a file or directory is not what the plan wants, beyond what the system says.
struct Problem {
  enum Kind {
    by_system,    // the system's error says it (missing, not a directory, ...)
    not_regular,  // something else than a regular file stands at a file's place
    wrong_size,   // a file of `size` bytes where the plan wants `wanted`
    wrong_data,   // a file whose bytes differ from `offset` on
    moved,        // a directory the walk left was not where it left it when it came back
  } kind = by_system;
  std::uint64_t size = 0, wanted = 0;  // wrong_size
  std::uint64_t offset = 0;            // wrong_data
};

// What a walk could not do: make, find whole, or remove.
struct Failures {
  std::uint64_t count = 0;  // directories not made, missing or wrong, or left (saturating)
  std::uint64_t files = 0;  // files (saturating)
  std::string first_path;   // the first of them, file or directory, depth first, as formed
  SystemError first_error;  // and the system's reason
  Problem first_problem;    // or why else
  // Where it stands in the tree: its child indices from the root, and for a file its number
  // after its leaf's. Depth-first order is the order of these sequences, a directory before
  // what is below it, so walks of parts of a tree can tell whose failure comes first.
  std::vector<std::int64_t> first_at;
};

// What walks did of what the tree wants, by what each directory and file came to. A file cut
// short by Ctrl-C is none of these; what failed is in Failures.
struct Tally {
  std::uint64_t made_directories = 0, made_files = 0;  // making: new, or a file written anew
  // Making: there already (a file of the right size); checking: there whole.
  std::uint64_t found_directories = 0, found_files = 0;
  std::uint64_t removed_directories = 0, removed_files = 0;
  std::uint64_t missing_directories = 0, missing_files = 0;  // removing: not there
  std::uint64_t extra = 0;  // checking: entries in the tree's directories that it does not name
  void add(const Tally& other);
};

// Where a walk tells how far it is, and learns that it must stop (Ctrl-C): plain functions on
// a context, so that the engine knows nothing of the program that shows a progress line.
// Workers on several threads call them at once.
struct Ticker {
  void* context = nullptr;
  bool (*advance)(void* context, std::uint64_t n) = nullptr;  // `n` more done; false: stop
  bool (*stop_now)(void* context) = nullptr;                  // looked at now
  // `n` more operations of kind `op` done, moving `bytes`: for a view of the run as it goes.
  void (*did)(void* context, Op op, std::uint64_t n, std::uint64_t bytes) = nullptr;
};

// When one worker (a thread, or an MPI rank's thread) ended its part of a walk, and how much
// it dealt with.
struct WorkerTime {
  std::uint32_t rank = 0, thread = 0;
  std::uint64_t items = 0;  // directories and files dealt with
  double seconds = 0;       // from the walk's start to the worker's end
};

class TreeSink {
 public:
  // Nanoseconds on a steady clock (times are kept as numbers: this header is also compiled
  // into programs whose literals are GBK, which the standard's <chrono> can't be).
  static std::int64_t now();
  // `timed`: each operation's call is timed into the meter's latencies (two clock reads).
  explicit TreeSink(Ticker ticker = {}, bool timed = true, std::int64_t start = now())
      : ticker_(ticker), timed_(timed), start_(start) {}
  // A sink for one worker of the same walk: its ticker, timing and start.
  TreeSink part() const {
    TreeSink p(ticker_, timed_, start_);
    p.count_extra_ = count_extra_;
    return p;
  }
  // `n` more directories or files dealt with. False once the walk must stop.
  bool done(std::uint64_t n);
  std::uint64_t items() const { return items_; }
  // Whether the walk must stop, looked at now rather than at the next check.
  bool stop_now();
  const Ticker& ticker() const { return ticker_; }

  // `n` directories and `files` files that will not be (made, whole or removed), the first of
  // them at `path`, which stands at `at` in the tree (see Failures::first_at).
  void failed(std::string_view path, SystemError error, std::uint64_t n, std::uint64_t files = 0,
              std::span<const std::int64_t> at = {}, Problem problem = {});
  const Failures& failures() const { return failures_; }

  // What became of a directory or file: made (`found`: there already), checked whole, removed
  // (`gone`: not there), or a part of the tree not there at all.
  void made_directory(bool found);
  void made_file(bool found);
  void checked_directory() { add(tally_.found_directories, 1); }
  void checked_file() { add(tally_.found_files, 1); }
  void removed_directory(bool gone);
  void removed_file(bool gone);
  void not_there(std::uint64_t directories, std::uint64_t files);
  void extra(std::uint64_t n) { add(tally_.extra, n); }
  // --jobs auto: the width the walk chose by measuring (0: none chosen).
  void chose_width(std::uint32_t width) { width_ = width; }
  std::uint32_t width() const { return width_; }
  // A ticker in place of the walk's (one that also counts for choosing the width).
  void retick(Ticker t) { ticker_ = t; }

  // Whether checking must count the entries the plan does not name (-v says how many): then
  // it lists the leaves too, which otherwise their parents' listings answer for.
  void count_extra(bool yes) { count_extra_ = yes; }
  bool counts_extra() const { return count_extra_; }
  const Tally& tally() const { return tally_; }

  // The operations, by kind: `n` done, moving `bytes`; found there already (making); not there
  // or left (removing); entries a listing gave; how long one call took.
  void did(Op op, std::uint64_t n = 1, std::uint64_t bytes = 0);
  void found(Op op) { add(meter_[op].found, 1); }
  void missing(Op op, std::uint64_t n) { add(meter_[op].missing, n); }
  void left(Op op, std::uint64_t n) { add(meter_[op].left, n); }
  void listed(std::uint64_t entries) { add(meter_[Op::list].entries, entries); }
  // A call of `op` that began at `since` (now()) has ended now.
  void took(Op op, std::int64_t since);
  bool timed() const { return timed_; }
  const Meter& meter() const { return meter_; }
  void merge_meter(const Meter& other) { meter_.merge(other); }

  // The walk's start, and its workers' ends: `thread` (of `rank`) is done now, having dealt
  // with `items`. Entries for one thread add up.
  std::int64_t start() const { return start_; }
  void worker_done(std::uint32_t thread, std::uint64_t items, std::uint32_t rank = 0);
  void add_worker(const WorkerTime& w);
  const std::vector<WorkerTime>& workers() const { return workers_; }

  // Also collect the last index of every failure's place into `last` (for a walk of one level,
  // whose failures are all siblings).
  void collect_last_indices(std::vector<std::int64_t>* last) { last_ = last; }
  // Takes in what another sink of the same tree collected: counts added, the first failure the
  // one first in depth-first order (deepest first, once asked: removing meets a directory after
  // what is below it).
  void merge(const Failures& other, const Tally& tally = {});
  // All of another sink of the same walk: failures, tally, meter and workers.
  void merge(const TreeSink& part);
  void deepest_first() { deepest_first_ = true; }

 private:
  static void add(std::uint64_t& to, std::uint64_t n);

  Ticker ticker_;
  bool timed_;
  bool count_extra_ = true;
  std::uint32_t width_ = 0;
  std::int64_t start_;
  std::uint64_t items_ = 0;
  Failures failures_;
  Tally tally_;
  Meter meter_;
  std::vector<WorkerTime> workers_;
  std::vector<std::int64_t>* last_ = nullptr;
  bool deepest_first_ = false;
};
