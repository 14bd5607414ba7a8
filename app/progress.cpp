#include "progress.h"

#include "base/message.h"
#include "console/console.h"
#include "wtree_texts.h"

Progress::Progress(std::uint64_t total, bool show, std::ostream& screen, const char* format)
    : meter_(screen),
      format_(format != nullptr ? format : text::progress),
      total_(total),
      show_(show) {
  if (show_) draw(clock::now());
}

bool Progress::check(std::uint64_t done) {
  if (checking_.test_and_set(std::memory_order_acquire)) return !stopped_;
  next_check_ = done + check_every;
  if (interrupted()) stopped_ = true;
  if (show_ && !stopped_) {
    const auto now = clock::now();
    if (meter_.due(now)) draw(now);
  }
  checking_.clear(std::memory_order_release);
  return !stopped_;
}

bool Progress::stop_now() {
  if (!stopped_ && interrupted()) stopped_ = true;
  return stopped_;
}

void Progress::draw(clock::time_point now) {
  const std::uint64_t done = done_;
  std::string line = message(format_, {std::to_string(done), std::to_string(total_),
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
  return {this, [](void* p, std::uint64_t n) { return static_cast<Progress*>(p)->advance(n); },
          [](void* p) { return static_cast<Progress*>(p)->stop_now(); }};
}
