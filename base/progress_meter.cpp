#include "base/internal/progress_meter.h"

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);  // ten times a second at most

}  // namespace

ProgressMeter::Pace ProgressMeter::pace(std::uint64_t done, std::uint64_t total,
                                        clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  if (rate <= 0) return {};
  const std::uint64_t left = total > done ? total - done : 0;
  return {true, static_cast<std::uint64_t>(rate),
          static_cast<std::uint64_t>(static_cast<double>(left) / rate + 0.5)};
}

void ProgressMeter::draw(const std::string& line, clock::time_point now) {
  next_draw_ = now + redraw_interval;
  line_.put(line);
}
