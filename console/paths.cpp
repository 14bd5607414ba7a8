/*
 * Creates directories through fsys and joins file names onto them.
 */
#include "base/internal/paths.h"

#include "console/console.h"

SystemError ensure_dir(std::string_view directory) {
  if (directory.empty()) return {};  // the current directory
  return fsys::make_directories(fsys::current_directory(), directory).error;
}

std::string wjcc(std::string directory, std::string file_name, SystemError* error) {
  const SystemError e = ensure_dir(directory);
  // The path is returned even on failure, so only this reports it.
  if (error != nullptr) *error = e;
  directory += '\\';
  directory += file_name;
  return directory;
}
