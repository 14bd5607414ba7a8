#include "base/internal/progress_meter.h"

#include <cmath>

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);  // ten times a second at most

}  // namespace

ProgressMeter::Pace ProgressMeter::pace(std::uint64_t done, std::uint64_t total,
                                        clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  if (rate <= 0) return {};
  const std::uint64_t left = total > done ? total - done : 0;
  // Rounded up: while anything is left, the line never says 0 seconds.
  return {true, static_cast<std::uint64_t>(rate),
          static_cast<std::uint64_t>(std::ceil(static_cast<double>(left) / rate))};
}

void ProgressMeter::draw(const std::string& line, clock::time_point now) {
  next_draw_ = now + redraw_interval;
  line_.put(line);
}
