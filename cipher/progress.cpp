/*
 * Turns byte counts into one progress line: a new phase resets the count and clock and draws at
 * once, later counts redraw only once the interval has passed.
 */
#include "cipher/progress.h"

#include "base/message.h"
#include "cipher/texts.h"

namespace jami_detail {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);

// Whole MiB, rounded down: 1572864 bytes give "1".
std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20); }

}  // namespace

void ProgressLine::phase(std::string name, std::uint64_t total, clock::time_point now) {
  name_ = std::move(name);
  total_ = total;
  done_ = 0;
  start_ = now;
  if (shown_) draw(now);
}

void ProgressLine::at(std::uint64_t done, clock::time_point now) {
  done_ = done;
  if (shown_ && now >= next_draw_) draw(now);
}

void ProgressLine::draw(clock::time_point now) {
  next_draw_ = now + redraw_interval;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // No time has passed when a phase starts, so the rate stays 0 and a text without rate is chosen.
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
  const auto per_second = mib(static_cast<std::uint64_t>(rate));
  std::string line;
  if (total_ == 0) {
    line = rate > 0 ? message(jami_text::progress_rate, {name_, mib(done_), per_second})
                    : message(jami_text::progress_bytes, {name_, mib(done_)});
  } else if (rate > 0) {
    // The count may pass the total; unsigned subtraction would wrap.
    const std::uint64_t left = total_ > done_ ? total_ - done_ : 0;
    // Rounds to the nearest second: 2.5 becomes 3.
    const auto seconds_left = static_cast<std::uint64_t>(static_cast<double>(left) / rate + 0.5);
    line = message(jami_text::progress_of_rate,
                   {name_, mib(done_), mib(total_), per_second, std::to_string(seconds_left)});
  } else {
    line = message(jami_text::progress_of, {name_, mib(done_), mib(total_)});
  }
  line_.put(line);
}

}  // namespace jami_detail
