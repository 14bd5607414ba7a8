// The jami command's system calls on Windows.
#include "cli_platform.h"

namespace cli_platform {

const char line_end[] = "\r\n";

// Nothing to hold: files are opened as handles, never in the standard handles' slots, and the
// command never opens a file through the C runtime's numbered descriptors. A standard handle
// the program was started without stays absent, and writing to it fails.
void hold_standard_streams() {}

}  // namespace cli_platform
