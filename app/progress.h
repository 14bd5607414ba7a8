// The progress line of long walks, and the Ctrl-C check that goes with it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/internal/progress_meter.h"
#include "tree/sink.h"

class LiveCounts;

class Progress {
 public:
  // A walk gets a progress line once it has run this long (when standard error is a terminal).
  static constexpr std::chrono::milliseconds worth_showing{1000};

  // `show`: draw the line on `screen` (standard error). Interrupts are checked either way.
  // `format`: the line's text, with %1 done, %2 in all and %3 percent (text::progress when
  // null); `name`, when not empty, goes before it (the phase and iteration: "remove 2/3").
  // `live`: where the walk's operations are counted as they happen, or null.
  Progress(std::uint64_t total, bool show, std::ostream& screen, const char* format = nullptr,
           std::string name = {}, LiveCounts* live = nullptr);

  // Records `n` more directories done. False once the walk must stop (Ctrl-C). Workers on
  // several threads may share one line: the counts add up, and whichever thread passes a check
  // point looks at the clock and the flag, and draws, while the others go on.
  bool advance(std::uint64_t n) {
    const std::uint64_t done = done_.fetch_add(n, std::memory_order_relaxed) + n;
    if (done < next_check_.load(std::memory_order_relaxed))
      return !stopped_.load(std::memory_order_relaxed);
    return check(done);
  }
  // Removes the line from the screen.
  void clear();
  bool stopped() const { return stopped_; }
  // Tells the walk to stop, as an interrupt does (a walk that makes no progress, given up on).
  void stop() { stopped_ = true; }
  // Whether the walk must stop, looked at now (between the chunks of a large file).
  bool stop_now();
  std::uint64_t done() const { return done_; }
  // What a walk is given to report to this line.
  Ticker ticker();

 private:
  using clock = ProgressMeter::clock;
  // Looking at the clock and the interrupt flag once per this many directories keeps the
  // walk's cost at one system call per directory.
  static constexpr std::uint64_t check_every = 256;

  bool check(std::uint64_t done);
  void draw(clock::time_point now);
  // Draws when it is due, once the walk has run long enough to be worth it.
  void maybe_draw();

  const clock::time_point start_ = clock::now();  // before the meter, which starts from it
  ProgressMeter meter_;
  const char* format_;
  std::string name_;
  LiveCounts* live_;
  std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> next_check_{check_every};
  std::atomic_flag checking_ = ATOMIC_FLAG_INIT;  // held by the thread that checks
  bool show_;
  std::atomic<bool> stopped_{false};
};
