// POSIX terminals take the program's UTF-8 texts as they are and stay open after it ends.
#include "session.h"

namespace session {

void begin() {}
void end(std::ostream&, bool) {}

}  // namespace session
