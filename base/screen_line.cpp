#include "base/internal/screen_line.h"

#include <ostream>

// A carriage return and blanks over what is left of a longer line before: no terminal
// sequences, so it works the same on a Windows console.
void ScreenLine::put(const std::string& line) {
  std::string out = "\r" + line;
  if (line.size() < shown_) out.append(shown_ - line.size(), ' ').append("\r" + line);
  shown_ = line.size();
  screen_ << out << std::flush;
}

void ScreenLine::wipe() {
  if (shown_ == 0) return;
  screen_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}
