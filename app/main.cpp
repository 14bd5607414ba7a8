// wtree: makes a complete directory tree; asks for its shape, or takes it from the command line.
#include <clocale>
#include <iostream>

#include "command_line.h"
#include "console/console.h"
#include "run.h"
#include "session.h"

int main(int argc, char** argv) {
#ifdef LC_MESSAGES
  // The system's reasons for a failure in the user's language; numbers (tables, results
  // files) stay as the C locale writes them. Windows words its reasons so already.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
#endif
  session::begin();
  int status = exit_usage;
  CommandLine command = parse_command_line(argc, argv, std::cout, std::cerr);
  if (command.options) {
    command.options->system_name = session::system_name();
    command.options->kernel_release = session::kernel_release();
    command.options->host_name = session::host_name();
    status = run_wtree(*command.options, std::cin, std::cout, std::cerr);
  } else
    status = command.status;
  session::end(std::cout, status != exit_interrupted);
  if (status == exit_interrupted) end_interrupted();
  return status;
}
