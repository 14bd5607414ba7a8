/*
 * Polls for an interrupt and redraws the progress line at intervals while a walk runs. advance()
 * comes here through check() once enough directories are done, and stop_now() looks between those
 * points. Both take checking_ before drawing, so one thread at a time uses the meter, and ticker()
 * wraps both for the walk.
 */
#include "progress.h"

#include "base/message.h"
#include "console/console.h"
#include "live.h"
#include "wtree_texts.h"

// format_ keeps the pointer, not a copy, so the text must outlive this object.
Progress::Progress(std::uint64_t total, bool show, std::ostream& screen, const char* format,
                   std::string name, LiveCounts* live)
    : meter_(screen, start_),
      format_(format != nullptr ? format : text::progress),
      name_(std::move(name)),
      live_(live),
      total_(total),
      show_(show) {}

void Progress::maybe_draw() {
  if (!show_ || stopped_) return;
  const auto now = clock::now();
  if (now - start_ >= worth_showing && meter_.due(now)) draw(now);
}

bool Progress::check(std::uint64_t done) {
  // A thread that finds the flag held returns at once instead of waiting.
  if (checking_.test_and_set(std::memory_order_acquire)) return !stopped_;
  // Counted from `done`, not from the old mark: a batch that reaches 300 sets the next check at
  // 556.
  next_check_ = done + check_every;
  if (interrupted()) stopped_ = true;
  maybe_draw();
  checking_.clear(std::memory_order_release);
  return !stopped_;
}

bool Progress::stop_now() {
  if (!stopped_ && interrupted()) stopped_ = true;
  // Looked at between the chunks of a large file: the line moves on with it.
  if (!checking_.test_and_set(std::memory_order_acquire)) {
    maybe_draw();
    checking_.clear(std::memory_order_release);
  }
  return stopped_;
}

void Progress::draw(clock::time_point now) {
  const std::uint64_t done = done_;
  std::string line = name_.empty() ? std::string() : name_ + ' ';
  // A total of 0 shows as 100 percent, which avoids dividing by it.
  line += message(format_, {std::to_string(done), std::to_string(total_),
                            std::to_string(total_ ? done * 100 / total_ : 100)});
  if (const ProgressMeter::Pace pace = meter_.pace(done, total_, now); pace.known)
    line += message(text::progress_rate,
                    {std::to_string(pace.per_second), std::to_string(pace.seconds_left)});
  meter_.draw(line, now);
}

void Progress::clear() {
  if (show_) meter_.wipe();
}

Ticker Progress::ticker() {
  // The callbacks hold a bare pointer to this object, so the ticker must not be used after it is
  // gone.
  Ticker t{this, [](void* p, std::uint64_t n) { return static_cast<Progress*>(p)->advance(n); },
           [](void* p) { return static_cast<Progress*>(p)->stop_now(); }};
  if (live_ != nullptr) {
    t.did = [](void* p, Op op, std::uint64_t n, std::uint64_t bytes) {
      static_cast<Progress*>(p)->live_->add(op, n, bytes);
    };
    t.took = [](void* p, Op op, std::uint64_t ns) {
      static_cast<Progress*>(p)->live_->took(op, ns);
    };
  }
  return t;
}
