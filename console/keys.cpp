#include "console/console.h"
#include "console_platform.h"

bool axj(std::int64_t virtual_key) {
  // The system takes a 32-bit code; only the down bit (the sign) counts, not the toggle bit.
  // A key pressed and released since the last look counts once. Both are asked, so that a
  // press seen while held is not seen again after its release.
  const auto code = static_cast<std::int32_t>(virtual_key);
  const bool held = platform::key_state(code) < 0;
  const bool pressed_since = platform::take_press(code);
  return held || pressed_since;
}
bool ax(std::int64_t virtual_key) { return axj(virtual_key); }
