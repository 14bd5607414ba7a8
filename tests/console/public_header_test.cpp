// Built with what the toolkit gives its users alone (wtree::console): its one public header
// is there, and none of the headers private to its targets.
#include "console/console.h"

#if __has_include("console/console_platform.h") ||                                    \
                  __has_include("console/geometry.h") ||                      \
                                __has_include("console/terminal_output.h") || \
                                              __has_include("console/input_state.h")
#error "a header private to the toolkit is on its users' include path"
#endif

int main() { return in_str(-7) == "-7" && djde1(9) == 12 ? 0 : 1; }
