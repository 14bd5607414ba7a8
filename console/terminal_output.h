// Escape sequences that give a terminal the effects of the Windows console calls. Pure
// functions and constants, so that they are testable on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// CSI row ; column H, 1-based.
std::string move_cursor(int row, int column);

inline constexpr std::string_view clear_screen = "\x1b[2J\x1b[H";
inline constexpr std::string_view reset_attributes = "\x1b[0m";
inline constexpr std::string_view push_title = "\x1b[22;0t";
inline constexpr std::string_view pop_title = "\x1b[23;0t";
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

}  // namespace term
