// Inside the project: a progress line on a terminal. The meter keeps the clock, works out the
// pace and redraws at most ten times a second; what the line says is its user's. It lives in
// base because both programs draw one (wtree's walks in app/progress, jami's commands in
// cli/progress_line): base is the room they share that no public library shows, and the
// console toolkit's one header is its users' alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/internal/screen_line.h"

class ProgressMeter {
 public:
  using clock = std::chrono::steady_clock;

  explicit ProgressMeter(std::ostream& screen, clock::time_point now = clock::now())
      : line_(screen), start_(now), next_draw_(now) {}

  // Counting starts again at `now` (a new phase).
  void restart(clock::time_point now = clock::now()) {
    start_ = now;
    next_draw_ = now;
  }
  // Whether a drawing is due at `now`: a tenth of a second has passed since the last.
  bool due(clock::time_point now) const { return now >= next_draw_; }

  // How fast `done` units of `total` went since the start: known once any went at all.
  struct Pace {
    bool known = false;
    std::uint64_t per_second = 0;
    std::uint64_t seconds_left = 0;  // to reach `total`, rounded up
  };
  Pace pace(std::uint64_t done, std::uint64_t total, clock::time_point now) const;

  // Shows `line` in place of the last, and notes when.
  void draw(const std::string& line, clock::time_point now);
  // Leaves the line blank.
  void wipe() { line_.wipe(); }

 private:
  ScreenLine line_;
  clock::time_point start_, next_draw_;
};
