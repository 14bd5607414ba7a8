// What wtree does to the console it runs in, apart from the toolkit's set-up: on Windows, the
// GBK code page for its texts, and a wait for a key in a console of its own (started from
// Explorer), whose window would otherwise close before the last line is read. Nothing on other
// systems, whose terminals take UTF-8 and outlive the program.
#pragma once

#include <iosfwd>
#include <string>

namespace session {

// Sets the console's output code page to GBK's (936) when it is another; end() puts it back.
void begin();
// After the last line: in a console that belongs to this process alone, with input and output
// on it, says so in one line on `out` and waits for a key. Then puts the code page back.
// `pause`: false when nothing is to be waited for (Ctrl-C).
void end(std::ostream& out, bool pause);

// The system's name ("Linux", "Windows"), its kernel's release ("6.1.0-18-amd64", "10.0.19045")
// and this machine's name, for the results files.
std::string system_name();
std::string kernel_release();
std::string host_name();

}  // namespace session
