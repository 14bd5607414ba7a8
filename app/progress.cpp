#include "app/progress.h"

#include "app/texts.h"
#include "base/message.h"
#include "console/console.h"

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);  // ten times a second at most

}  // namespace

Progress::Progress(std::uint64_t total, bool show, std::ostream& screen, const char* format)
    : line_(screen),
      format_(format != nullptr ? format : text::progress),
      total_(total),
      show_(show),
      start_(clock::now()),
      next_draw_(start_) {
  if (show_) draw(start_);
}

bool Progress::check(std::uint64_t done) {
  if (checking_.test_and_set(std::memory_order_acquire)) return !stopped_;
  next_check_ = done + check_every;
  if (interrupted()) stopped_ = true;
  if (show_ && !stopped_) {
    const auto now = clock::now();
    if (now >= next_draw_) draw(now);
  }
  checking_.clear(std::memory_order_release);
  return !stopped_;
}

bool Progress::stop_now() {
  if (!stopped_ && interrupted()) stopped_ = true;
  return stopped_;
}

void Progress::draw(clock::time_point now) {
  next_draw_ = now + redraw_interval;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::uint64_t done = done_;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const std::uint64_t left = total_ > done ? total_ - done : 0;
  std::string line = message(format_, {std::to_string(done), std::to_string(total_),
                                       std::to_string(total_ ? done * 100 / total_ : 100)});
  if (rate > 0)
    line += message(
        text::progress_rate,
        {std::to_string(static_cast<std::uint64_t>(rate)),
         std::to_string(static_cast<std::uint64_t>(static_cast<double>(left) / rate + 0.5))});
  line_.put(line);
}

void Progress::clear() {
  if (show_) line_.wipe();
}
