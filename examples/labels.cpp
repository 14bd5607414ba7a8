// labels: clickable labels in a terminal or on the Windows console. Move the mouse over a
// label to highlight it; a left click prints its text and ends the program. q quits quietly,
// Ctrl-C quits as interrupted. It needs a terminal (a console) on standard output: it draws
// a whole screen there, fifty times a second.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "console/console.h"
#include "labels_texts.h"

namespace {

constexpr std::int32_t below_labels = 13;
constexpr int usage_error = 2;

// Puts the terminal back before anything is printed, so the text lands as plain output.
void leave() {
  ydgb(below_labels, 1);
  restore_console();
}

}  // namespace

int main() {
  // Redirected into a file it would fill the file with screens and could never be clicked.
  if (!out_is_terminal()) {
    std::cerr << text::not_a_terminal << std::endl;
    return usage_error;
  }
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
    ydgb_zj_sc(2, std::string(text::title));
    de(15);
    const char* clicked = nullptr;
    if (pdbj(5, 3, 3, 7, 10, std::string(text::plain))) clicked = text::plain;
    if (pddj_zj(7, 11, std::string(text::centred))) clicked = text::centred;
    if (pddj_zj_kh(9, 14, std::string(text::bracketed), std::string(text::bracketed_prefix),
                   std::string(text::bracketed_suffix)))
      clicked = text::bracketed;
    if (pddj_kh(11, 3, 12, std::string(text::framed), std::string(text::framed_prefix),
                std::string(text::framed_suffix)))
      clicked = text::framed;
    if (clicked != nullptr) {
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
