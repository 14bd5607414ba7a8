#include "terminal_output.h"

namespace term {

namespace {

// Windows colour bits (blue 1, green 2, red 4) to an ANSI colour number (red 1, green 2, blue 4).
int ansi_colour(unsigned windows) {
  return static_cast<int>(((windows & 1) << 2) | (windows & 2) | ((windows & 4) >> 2));
}

}  // namespace

std::string sgr(std::uint16_t attribute) {
  const unsigned fg = attribute & 0xFu;
  const unsigned bg = (attribute >> 4) & 0xFu;
  std::string s = "\x1b[0;";
  s += std::to_string(((fg & 8) ? 90 : 30) + ansi_colour(fg));
  s += ';';
  s += std::to_string(((bg & 8) ? 100 : 40) + ansi_colour(bg));
  if (attribute & 0x4000) s += ";7";  // COMMON_LVB_REVERSE_VIDEO
  if (attribute & 0x8000) s += ";4";  // COMMON_LVB_UNDERSCORE
  s += 'm';
  return s;
}

std::string title(std::string_view text) {
  std::string s = "\x1b]0;";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080..U+009F, C2 80..C2 9F in UTF-8) end an OSC in some terminals too.
    if (u == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      ++i;
      continue;
    }
    if (u >= 0x20 && u != 0x7F) s += text[i];
  }
  s += '\x07';
  return s;
}

std::string resize(int lines, int columns) {
  return "\x1b[8;" + std::to_string(lines) + ";" + std::to_string(columns) + "t";
}

std::string move_cursor(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace term
