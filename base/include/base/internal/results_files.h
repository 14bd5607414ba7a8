// The results files' calls: a file replaced whole once written, a file rows are appended to by
// several runs at once, and standard output written past the streams' buffers. Paths as in
// fs.h; links at `path` are followed, as a shell's > follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace fsys {

// A file written beside its place and put there only when whole: made up front as a new file
// in the directory of `path` (of what a link there leads to) (so that a place it can't go is known
// before any work), renamed over `path` once written and on disk, so that the old file stays until
// the new one is complete. `not_a_file`: something other than a regular file is at `path` (a
// directory, a FIFO, a device).
struct Replacement {
  SystemError error;
  bool not_a_file = false;
  std::intptr_t file = -1;
  std::string temporary;  // its name while it is written
  // What it goes over: `path`, or, when a symbolic link stands there, what the link leads to
  // (followed as a shell's > follows it; the link stays).
  std::string place;
};
Replacement begin_replacement(std::string_view path);
SystemError write_replacement(const Replacement& r, std::string_view bytes);
// Flushes it to the disk, closes it and renames it over `path`; on failure it is removed.
SystemError commit_replacement(Replacement& r, std::string_view path);
// Closes and removes it, leaving whatever is at `path`.
void abandon_replacement(Replacement& r);

// A file that rows are appended to, by this run and others at once: opened (made when missing,
// followed through a link), and emptied first when asked. Its first line is `head` (given with
// its line end): written when the file is empty; otherwise the line there is read back
// (`first_line`, without its line end) for the caller to judge. `not_a_file` as for a
// replacement; `empty`: nothing was in it.
//
// Each write holds the system's advisory lock on the whole file (flock; LockFileEx on Windows)
// for its time, as the head's writing does, so that runs appending at once neither interleave
// rows nor both write a head; a file whose last line has no line end gets one first; a write
// that fails (a full disk) is cut back off, leaving no torn row.
struct Appending {
  SystemError error;
  bool not_a_file = false;
  std::intptr_t file = -1;
  bool empty = true;
  std::string first_line;
};
Appending begin_appending(std::string_view path, bool empty_first, std::string_view head);
SystemError write_appending(const Appending& a, std::string_view bytes);
SystemError end_appending(Appending& a);

// Writes all of `bytes` to the process's standard output at once, past the streams' buffers:
// the error is the write's own (a full disk: no space), not what a later call left behind.
SystemError write_standard_output(std::string_view bytes);

}  // namespace fsys
