// Escape sequences that give a terminal the effects of the Windows console calls.
// Pure functions, so that they are testable on every platform.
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

inline constexpr std::string_view clear_screen = "\x1b[2J\x1b[H";
inline constexpr std::string_view reset_attributes = "\x1b[0m";
inline constexpr std::string_view push_title = "\x1b[22;0t";
inline constexpr std::string_view pop_title = "\x1b[23;0t";

}  // namespace term
