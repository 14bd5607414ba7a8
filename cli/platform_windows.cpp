// The jami command's system calls on Windows.
#include <windows.h>

#include "cli_platform.h"

namespace cli_platform {

const char line_end[] = "\r\n";

// Nothing to hold: files are opened as handles, never in the standard handles' slots, and the
// command never opens a file through the C runtime's numbered descriptors. A standard handle
// the program was started without stays absent, and writing to it fails.
void hold_standard_streams() {}

// The system's words for an error already come in the user's language (FormatMessage), and the
// texts are the ANSI code page's bytes, which the C runtime's "C" locale passes unchanged.
void take_user_locale() {}

bool standard_error_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// A console Ctrl-C is left to the console: the line stays as the console shows it.
void end_line_when_stopped(bool) {}

}  // namespace cli_platform
