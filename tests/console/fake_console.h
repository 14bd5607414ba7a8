// What the toolkit's tests against the fake platform layer share: a fresh fake (and a toolkit
// that remembers nothing of earlier tests) for every test, and ways to set it up and read its
// log of console calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_platform.h"
#include "tests/support/fake_platform.h"

namespace fake {

using Calls = std::vector<std::string>;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    restore_console();
    reset();
  }
  State& fs() { return state(); }

  // A client area `n` cells wide and 25 high: the centre column is n / 2.
  void columns(int n) {
    fs().client = std::array<int, 4>{0, 0, n * platform::cell.x, 25 * platform::cell.y};
  }
  // The pointer a few pixels into a 1-based cell of the console's font, with the client area
  // at screen pixel (100, 50).
  void pointer_at(int row, int column) {
    const auto [width, height] = fs().font.value();
    fs().client_origin = {100, 50};
    fs().pointer = std::pair<int, int>{100 + (column - 1) * width + 3, 50 + (row - 1) * height + 5};
  }
  void left_button(bool down) { fs().keys[1] = down ? std::int16_t(-32768) : std::int16_t(0); }
  // The console calls from the first cursor move on (the hiding and quick-edit calls of a
  // label come before it).
  Calls drawing() {
    const auto& c = fs().console;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i].rfind("move", 0) == 0)
        return Calls(c.begin() + static_cast<std::ptrdiff_t>(i), c.end());
    return {};
  }
  std::string last_attribute() {
    for (auto i = fs().console.rbegin(); i != fs().console.rend(); ++i)
      if (i->rfind("attr ", 0) == 0) return *i;
    return "";
  }
};

}  // namespace fake
