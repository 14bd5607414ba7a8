// Which keys and buttons are down and where the pointer is, from a terminal's input events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "terminal_input.h"
#include "virtual_keys.h"

namespace term {

class InputState {
 public:
  // Without release events a key counts as held this long after its last press or repeat:
  // longer than the usual delay before a held key starts repeating.
  static constexpr std::int64_t legacy_hold_ms = 500;

  void apply(const InputEvent& event, std::int64_t now_ms);
  bool down(int virtual_key, std::int64_t now_ms) const;
  // Whether the key or button went down since the last time this was asked for it: a press
  // and its release may both arrive before anyone looks. Asking forgets the press.
  bool take_press(int virtual_key);
  // The pointer's latest (row, column), once a mouse report has come.
  std::optional<std::pair<int, int>> pointer() const { return pointer_; }

 private:
  void set(int virtual_key, bool held, std::int64_t now_ms, bool exact);
  void release_buttons(std::int64_t now_ms);
  void press(int virtual_key);

  std::optional<std::pair<int, int>> pointer_;
  bool exact_keys_ = false;                           // the terminal reports releases
  std::array<std::int64_t, vk::count> pressed_at_{};  // legacy keys: time of the last press
  std::array<bool, vk::count> held_{};                // buttons and exact keys
  std::array<bool, vk::count> timed_{};               // legacy keys that are timed
  std::array<bool, vk::count> pressed_{};             // went down since last asked for
};

}  // namespace term
