/*
 * Saves errno as a value and words it with strerror.
 */
#include <cerrno>
#include <cstring>

#include "base/system_error.h"

// Call at once, before another call overwrites errno.
SystemError SystemError::last() { return {errno}; }

std::string describe(SystemError error) { return std::strerror(error.code); }
