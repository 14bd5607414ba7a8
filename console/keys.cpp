#include "console/console.h"
#include "console/platform.h"

bool axj(std::int64_t virtual_key) {
  // The system takes a 32-bit code; only the down bit (the sign) counts, not the toggle bit.
  return platform::key_state(static_cast<std::int32_t>(virtual_key)) < 0;
}
bool ax(std::int64_t virtual_key) { return axj(virtual_key); }
