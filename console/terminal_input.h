// The bytes a terminal sends (mouse reports, keys, focus changes, answers) as events, in the
// Windows virtual-key codes of virtual_keys.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace term {

// Modifier bits of key events, as xterm and kitty number them (less one).
inline constexpr unsigned mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// A mouse report (SGR form): the pointer's 1-based cell, and what the buttons did. `other`
// (the wheel, buttons without a virtual key) moves the pointer and changes no button.
struct MouseEvent {
  enum class Action { press, release, motion, other } action;
  int virtual_key;  // the button pressed, released or held in motion; 0 for none
  int row, column;
  bool operator==(const MouseEvent&) const = default;
};
// A key. `exact` when the terminal reports its release too (kitty's event types); a legacy
// key arrives only as presses and repeats.
struct KeyEvent {
  enum class Action { press, repeat, release } action;
  int virtual_key;
  unsigned modifiers;
  bool exact;
  bool operator==(const KeyEvent&) const = default;
};
struct FocusEvent {
  bool in;
  bool operator==(const FocusEvent&) const = default;
};
// The terminal's answer to keyboard_query: the kitty flags in force.
struct KeyboardFlags {
  unsigned flags;
  bool operator==(const KeyboardFlags&) const = default;
};
using InputEvent = std::variant<MouseEvent, KeyEvent, FocusEvent, KeyboardFlags>;

// Turns the bytes a terminal sends into events. Sequences may be split across feeds; an
// incomplete one waits for the next feed. Unknown or malformed sequences are dropped.
class InputParser {
 public:
  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // No more input is waiting: a lone ESC still pending is the Escape key.
  void flush(std::vector<InputEvent>& out);
  std::size_t pending() const { return pending_.size(); }

  // A sequence longer than this without its final byte is dropped.
  static constexpr std::size_t max_sequence = 64;

 private:
  std::string pending_;
};

}  // namespace term
