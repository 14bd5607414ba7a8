// labels: clickable labels in a terminal or on the Windows console. Move the mouse over a
// label to highlight it; a left click prints its text and ends the program. q quits quietly,
// Ctrl-C quits as interrupted.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "console/console.h"

namespace {

constexpr std::int32_t below_labels = 13;

// Puts the terminal back before anything is printed, so the text lands as plain output.
void leave() {
  ydgb(below_labels, 1);
  restore_console();
}

}  // namespace

int main() {
  catch_interrupts();
  Pair size{-1, -1};
  for (;;) {
    if (interrupted()) {
      leave();
      end_interrupted();
    }
    // Centred texts move when the window is resized: start from a clear screen then.
    if (const Pair now = GetActiveWindowSize(); now != size) {
      size = now;
      cd(0);
    }
    de(11);
    ydgb_zj_sc(2, "Click a label, or press q to quit");
    de(15);
    std::string clicked;
    if (pdbj(5, 3, 3, 7, 10, "plain")) clicked = "plain";
    if (pddj_zj(7, 11, "centred")) clicked = "centred";
    if (pddj_zj_kh(9, 14, "bracketed", "-> ", " <-")) clicked = "bracketed";
    if (pddj_kh(11, 3, 12, "framed", "* ", " *")) clicked = "framed";
    if (!clicked.empty()) {
      leave();
      std::cout << clicked << std::endl;
      return 0;
    }
    if (ax('Q')) {
      leave();
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // about fifty polls a second
  }
}
