// POSIX terminals take the program's UTF-8 texts as they are and stay open after it ends.
#include <sys/utsname.h>
#include <unistd.h>

#include "session.h"

namespace session {

void begin() {}
void end(std::ostream&, bool) {}

}  // namespace session

namespace session {

std::string system_name() {
  struct utsname u;
  return ::uname(&u) == 0 ? u.sysname : "";
}

std::string kernel_release() {
  struct utsname u;
  return ::uname(&u) == 0 ? u.release : "";
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace session
