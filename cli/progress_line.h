// The jami command's progress line of a long file conversion, on standard error when it is a
// terminal: the phase, the bytes done of all, the rate and the time left, redrawn at most ten
// times a second and wiped at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "base/internal/progress_meter.h"

namespace cli {

class ProgressLine {
 public:
  using clock = ProgressMeter::clock;
  // Files smaller than this take less than a second or two: no line for them.
  static constexpr std::uint64_t worth_showing = std::uint64_t{1} << 30;

  // Draws on `screen` once shown; nothing until then.
  explicit ProgressLine(std::ostream& screen) : meter_(screen) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { clear(); }

  void show() { shown_ = true; }
  bool shown() const { return shown_; }
  // A new phase (one of the texts' phase names, values put in) of `total` bytes (0: not
  // known ahead), drawn at once.
  void phase(std::string name, std::uint64_t total, clock::time_point now = clock::now());
  // Names the phase anew, its count and clock kept.
  void rename(std::string name) { name_ = std::move(name); }
  // `done` bytes of the phase done; drawn when a tenth of a second has passed since the last
  // drawing.
  void at(std::uint64_t done, clock::time_point now = clock::now());
  // Wipes the line.
  void clear() { meter_.wipe(); }

 private:
  void draw(clock::time_point now);

  ProgressMeter meter_;
  bool shown_ = false;
  std::string name_;
  std::uint64_t total_ = 0, done_ = 0;
};

}  // namespace cli
