// Takes the terminal as a label does (mouse reporting, raw input, hidden cursor, colours),
// then crashes: abort(), so that the tmux test can check that a crash gives the terminal back.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/console.h"

int main() {
  ycbj();
  ycgb();
  ydgb_zj_sc(1, "about to crash");
  de(12);  // a console call: what was written before it is on the screen now
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::abort();
}
