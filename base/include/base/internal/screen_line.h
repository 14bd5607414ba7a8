// Inside the project: one line of a terminal redrawn in place, such as a progress line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

class ScreenLine {
 public:
  explicit ScreenLine(std::ostream& screen) : screen_(screen) {}

  // Shows `line` in place of the one shown before.
  void put(const std::string& line);
  // Leaves the line blank, the cursor at its start.
  void wipe();

 private:
  std::ostream& screen_;
  std::size_t shown_ = 0;  // bytes of the line now shown
};
