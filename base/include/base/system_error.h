// An error reported by the operating system, and the system's own words for it. Shared by
// every library of the project, so that one failure reads the same in every program.
#pragma once

#include <string>

// errno on POSIX systems, GetLastError() on Windows; 0 means no error.
struct SystemError {
  int code = 0;
  explicit operator bool() const { return code != 0; }
  // The error that the calling thread's last failed system call left behind.
  static SystemError last();
};

// The system's message for the error: one line, without a final full stop.
std::string describe(SystemError error);
