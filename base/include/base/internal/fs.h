// The walk's calls to the file system, as plain functions: make, open, list, look at, read,
// rename and remove, relative to an open directory. The results files are in results_files.h,
// what the system tells of itself in system_facts.h. Exactly one implementation of each is
// linked into a program: platform_<job>_posix.cpp, platform_<job>_windows.cpp, or a test's
// fake. Nothing here keeps state between calls, so walks on different threads never meet:
// each walk holds its own open directories.
//
// Paths are narrow bytes as the user gave them (the system's code page on Windows); both '\'
// and '/' separate components. A path is given relative to an open directory (`Dir`), or to
// current_directory(), which also takes absolute paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace fsys {

// A directory that paths are given relative to: a descriptor on POSIX systems, a handle on
// Windows. current_directory() stands for the process's own, which also takes absolute paths.
using Dir = std::intptr_t;
Dir current_directory();

// Below a tree's root nothing is reached through a link: the functions that act on a path
// relative to an open directory never follow a link at its last component, and those that say
// so follow none at any component. Only the root and the directories above it (the user's
// choice) are reached as the system finds them, links included, by make_directory with
// `look` and open_directory. Nor is anything below the root entered, opened, written or read
// across a mount point: a tree lives on its root's file system, and a directory or file that is
// a mount point (a bind mount of the same file system too) fails as a link in its place does
// (open_below's `other`; EXDEV, the system's "invalid cross-device link", on POSIX systems).

struct Made {
  SystemError error;            // none: the directory exists now, new or not
  bool parent_missing = false;  // the error is that a directory above it is missing
  bool found = false;           // something was there already
};
// One attempt at one directory: a single system call when it is new. With `look`, something
// already there is looked at, through links: a directory is found, anything else fails with the
// system's reason (a file: not a directory; a dangling link: no such file; a loop). Without it,
// whatever is there is `found` unseen, for the caller to open with open_below, which tells a
// directory from anything else without following a link. The components before the last are
// followed as they are: a walk gives only ones it has just made there.
Made make_directory(Dir at, std::string_view path, bool look = true);

// What a directory is opened for: to act on the names in it, or also to list them.
enum class Use { anchor, listing };

struct Opened {
  SystemError error;
  bool missing = false;  // nothing is there (so it can be made, then opened)
  Dir dir = 0;
  bool other = false;  // open_below: something that is no directory (a link, a file) is there
};
// Opens an existing directory, links followed: the root and what leads to it.
Opened open_directory(Dir at, std::string_view path, Use use = Use::anchor);
// Opens an existing directory without following a link at any component of `path` or crossing
// a mount point: a link or anything else that is no directory in the way fails with "not a
// directory", a mount point with its own reason.
Opened open_below(Dir at, std::string_view path, Use use = Use::anchor);
void close_directory(Dir dir);

// What an open directory is, so that one reached again can be told from another put in its
// place: its device and node (volume and file index on Windows).
struct Identity {
  SystemError error;
  std::uint64_t device = 0, node = 0;
  bool same(const Identity& other) const {
    return !error && !other.error && device == other.device && node == other.node;
  }
};
Identity identify(Dir dir);
// The directory `levels` above the open `dir`, reached by "..", which no link can stand in for
// (on Windows, which has no "..", by the path the system gives the handle). Whoever climbs
// checks with identify() that it arrived where it left: the directory may have been moved.
Opened open_above(Dir dir, std::size_t levels);

// Asked between the chunks of one file whether the walk must stop (Ctrl-C), so that large files
// do not hold it up; a file so cut short has the wrong size, which a rerun writes anew.
struct StopCheck {
  bool (*stop)(void* context) = nullptr;
  void* context = nullptr;
  bool operator()() const { return stop != nullptr && stop(context); }
};

struct Written {
  SystemError error;       // none: the file is there, whole unless cut short
  bool found = false;      // it was there already, of the right size, and was left alone
  bool cut_short = false;  // `stop` said to stop before it was whole
};
// One attempt at one regular file of `size` bytes, no link followed at any component of `path`:
// a fresh file costs one exclusive create, one write per chunk of `data` (written over and
// over; never empty when `size` is not 0) and one close; `sparse` sets its size without
// writing, leaving a hole. Only when the create finds the file there is it looked at: a regular
// file of the right size is left alone; one of a wrong size (a write cut off by a crash or a
// full disk) is written anew, but only when it has a single link (a hard link's other names are
// outside the tree). Anything else in its place (a link, a device, a FIFO, a hard-linked file, a
// directory) fails.
Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop = {});

// What an entry is, as a listing or a look at it tells, never following a link.
enum class Kind { directory, regular, link, other };

// Calls `each` with the name and kind of every entry of the directory `dir` (opened for
// Use::listing; "." and ".." left out), read with one listing; a kind the listing does not give
// is asked of the system. Once `each` answers false the listing stops.
using EachEntry = bool (*)(void* context, std::string_view name, Kind kind);
SystemError list_directory(Dir dir, EachEntry each, void* context);

// What is at `name` in `at`, its own self when it is a link. `error` is set when nothing is
// there (the system's "no such file") or it can't be looked at.
struct Status {
  SystemError error;
  Kind kind = Kind::other;
  std::uint64_t size = 0;  // of a regular file
};
Status status(Dir at, std::string_view name);

// Reads the regular file `name` in `at` from its start, chunk after chunk, into `buffer`, and
// calls `chunk` with what each read gave until the end or until `chunk` answers false. Never
// through a link.
using EachChunk = bool (*)(void* context, std::string_view bytes);
SystemError read_file(Dir at, std::string_view name, std::string& buffer, EachChunk chunk,
                      void* context);

// Removes the file (or link: never what it leads to) `name` in `at`; `gone`: nothing was there.
struct Removed {
  SystemError error;
  bool gone = false;
};
Removed remove_file(Dir at, std::string_view name);
// Removes the empty directory `name` in `at`: a directory that still holds anything fails (the
// system's "directory not empty"), and so does a link or a file in its place ("not a
// directory"): a link is never removed for a directory, nor followed.
Removed remove_directory(Dir at, std::string_view name);

// Renames `from` in `at` to `to` in it, never replacing what is at `to` (renameat2's
// RENAME_NOREPLACE where the system has it): a link is renamed itself. `gone`: nothing was at
// `from`; `taken`: something is at `to` already.
struct Renamed {
  SystemError error;
  bool gone = false, taken = false;
};
Renamed rename_entry(Dir at, std::string_view from, std::string_view to);

// How the walk should use the calls above.
struct Limits {
  // Once a path from the directory it is given relative to grows past this many bytes, the walk
  // opens a deeper directory and goes on from there: long paths cost the system a lookup per
  // component on every call.
  std::size_t relative_path;
  // The longest path that one call takes.
  std::size_t call_path;
  // Directories one walk keeps open at once.
  std::size_t open_directories;
};
Limits limits();

// The separator the system writes between names: what a walk puts between the names it adds.
char separator();

// Whether `c` starts a two-byte character of the file API's code page, whose second byte may
// look like a separator. Never on POSIX systems, whose separators never occur inside a
// character.
bool lead_byte(unsigned char c);

}  // namespace fsys
