// Escape sequences that give a terminal the effects of the Windows console calls.
// Pure functions, so that they are testable on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace term {

// SGR for a console attribute: both colours explicit (Windows colour bits are blue 1, red 4;
// ANSI's are red 1, blue 4; intensity selects the bright range), plus reverse video and
// underscore from the attribute's high byte.
std::string sgr(std::uint16_t attribute);
// OSC 0 with the title's control characters removed, so a title can't end the sequence
// early and smuggle in another one.
std::string title(std::string_view text);
// CSI 8 ; lines ; columns t (xterm's window resize, in character cells).
std::string resize(int lines, int columns);

inline constexpr std::string_view clear_screen = "\x1b[2J\x1b[H";
inline constexpr std::string_view reset_attributes = "\x1b[0m";
inline constexpr std::string_view push_title = "\x1b[22;0t";
inline constexpr std::string_view pop_title = "\x1b[23;0t";

}  // namespace term

namespace term {

// Columns that UTF-8 text takes in a terminal: wide (East Asian) characters two, combining
// marks and controls none, every byte of malformed UTF-8 one.
std::size_t display_width(std::string_view utf8);

// CSI row ; column H, 1-based.
std::string move_cursor(int row, int column);
inline constexpr std::string_view hide_cursor = "\x1b[?25l";
inline constexpr std::string_view show_cursor = "\x1b[?25h";
// Mouse reporting: buttons (1000), every motion (1003), SGR form (1006); focus events (1004).
inline constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[?1004h";
inline constexpr std::string_view mouse_off = "\x1b[?1004l\x1b[?1006l\x1b[?1003l\x1b[?1000l";
// Kitty keyboard protocol: push "disambiguate, event types, all keys as escapes" (1 | 2 | 8),
// ask which flags hold, and pop. Terminals without it ignore all three.
inline constexpr std::string_view keyboard_push = "\x1b[>11u";
inline constexpr std::string_view keyboard_query = "\x1b[?u";
inline constexpr std::string_view keyboard_pop = "\x1b[<u";

// Windows virtual-key codes that the input parser produces besides letters and digits.
namespace vk {
inline constexpr int lbutton = 0x01, rbutton = 0x02, mbutton = 0x04, xbutton1 = 0x05,
                     xbutton2 = 0x06, back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D,
                     shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14,
                     escape = 0x1B, space = 0x20, prior = 0x21, next = 0x22, end = 0x23,
                     home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28,
                     snapshot = 0x2C, insert = 0x2D, del = 0x2E, lwin = 0x5B, rwin = 0x5C,
                     apps = 0x5D, numpad0 = 0x60, f1 = 0x70, numlock = 0x90, scroll = 0x91,
                     lshift = 0xA0, rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3, lmenu = 0xA4,
                     rmenu = 0xA5, oem_5 = 0xDC;
}  // namespace vk

// Modifier bits of key events, as xterm and kitty number them (less one).
inline constexpr unsigned mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// A mouse report (SGR form): the pointer's 1-based cell, and what the buttons did. `other`
// (the wheel, buttons without a virtual key) moves the pointer and changes no button.
struct MouseEvent {
  enum class Action { press, release, motion, other } action;
  int virtual_key;  // the button pressed, released or held in motion; 0 for none
  int row, column;
};
// A key. `exact` when the terminal reports its release too (kitty's event types); a legacy
// key arrives only as presses and repeats.
struct KeyEvent {
  enum class Action { press, repeat, release } action;
  int virtual_key;
  unsigned modifiers;
  bool exact;
};
struct FocusEvent {
  bool in;
};
// The terminal's answer to keyboard_query: the kitty flags in force.
struct KeyboardFlags {
  unsigned flags;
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

// Keys and buttons held and the pointer's latest cell, from parsed events.
class InputState {
 public:
  // Without release events a key counts as held this long after its last press or repeat:
  // longer than the usual delay before a held key starts repeating.
  static constexpr std::int64_t legacy_hold_ms = 500;

  void apply(const InputEvent& event, std::int64_t now_ms);
  bool down(int virtual_key, std::int64_t now_ms) const;
  // The pointer's latest (row, column), once a mouse report has come.
  std::optional<std::pair<int, int>> pointer() const { return pointer_; }

 private:
  void set(int virtual_key, bool held, std::int64_t now_ms, bool exact);

  std::optional<std::pair<int, int>> pointer_;
  bool exact_keys_ = false;                     // the terminal reports releases
  std::array<std::int64_t, 256> pressed_at_{};  // legacy keys: time of the last press
  std::array<bool, 256> held_{};                // buttons and exact keys
  std::array<bool, 256> timed_{};               // legacy keys that are timed
};

}  // namespace term
