// The file-system layer (base/internal/fs.h) for tests: an in-memory tree with links, a log of
// calls, and checks that the walk keeps to the limits it is given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/internal/fs.h"
#include "base/internal/system_facts.h"

namespace fake_fs {

// Error codes the fake reports; opaque numbers, as the generator treats them.
inline constexpr int no_entry = 2;
inline constexpr int bad_handle = 9;
inline constexpr int denied = 13;
inline constexpr int exists = 17;
inline constexpr int is_a_dir = 21;
inline constexpr int not_empty = 39;
inline constexpr int not_a_dir = 20;
inline constexpr int name_too_long = 36;
inline constexpr int link_loop = 40;

struct State {
  // Full paths, normalised: components joined by '/', "." and ".." resolved, a leading '/' kept
  // for absolute ones; "" is the current directory, which always exists.
  std::set<std::string> dirs;
  std::set<std::string> files;
  // Links that lead nowhere: the error that following them gives (no_entry: dangling; link_loop).
  std::map<std::string, int> broken;
  std::map<std::string, int> refuse;       // directories whose creation fails with this code
  std::map<std::string, int> refuse_open;  // directories that can't be opened
  std::set<std::string> read_only;         // directories that entries can't be made in (probe)
  // Regular files made or found by make_file, with their sizes ("files" above stand in the way
  // of directories); whether they were made sparse; how many bytes were written in all.
  std::map<std::string, std::uint64_t> sizes;
  std::set<std::string> sparse;
  std::map<std::string, std::string> contents;  // files whose bytes a test gave (read_file)
  // Links that lead somewhere: to the normalised path given (a directory or anything else),
  // followed as a system follows them: at every component but the last, and at the last too
  // by open_directory and a look through links.
  std::map<std::string, std::string> links;
  // What open directories are (identify): a number for each directory, given when it is made
  // or first asked about; a test changes one to swap a directory for another.
  std::map<std::string, std::uint64_t> ids;
  std::uint64_t next_id = 1;
  std::uint64_t written = 0;

  fsys::Limits limits{256, 4095, 16};
  std::uint64_t path_limit = UINT64_MAX;       // path_room's limit; its `used` is the root's bytes
  std::optional<fsys::Capacity> capacity;      // of every existing directory
  std::optional<std::uint64_t> largest_file;   // of every file system
  std::map<std::string, std::string> results;  // files written whole or appended to
  std::map<fsys::Dir, std::string> appending;  // files open for appending
  int command_status = 0;                      // what a command run (run_shell_command) ends with
  // How long each call that reaches the file system (make, open, list, look, remove, rename)
  // takes, in microseconds, outside the fake's lock. Not std::chrono: its header does not build
  // for GBK.
  unsigned delay_us = 0;
  // How long each such call holds the fake's one lock: a file system that does one call at a
  // time, where more workers gain nothing.
  unsigned busy_us = 0;
  bool gbk = false;       // lead bytes and texts in GBK, as on Windows
  char separator = '\\';  // what walks put between the names they add

  // "mkdir H PATH", "file H PATH", "open H PATH", "below H PATH", "list H", "status H PATH",
  // "read H PATH", "unlink H PATH", "rmdir H PATH", "up H N", "identify H", "close H": H is the
  // handle the path is relative to (0 the current directory), PATH exactly as given.
  std::vector<std::string> calls;
  // Open handles: their directories, and what those were (ids) when opened.
  std::map<fsys::Dir, std::pair<std::string, std::uint64_t>> open;
  std::size_t most_open = 0;        // the largest number open at once
  std::size_t longest_call = 0;     // the longest path given to one call
  std::vector<std::string> misuse;  // handles used after closing, closed twice, ...
  // Paths that a call reached through a link (never below a walk's root).
  std::vector<std::string> followed;
  fsys::Dir next_handle = 3;
  // The threads that made directories in each directory (by its normalised path).
  std::map<std::string, std::set<std::thread::id>> makers;
};

State& state();
void reset();
// "a\b/../c\" -> "a/c"
std::string normal(std::string_view path);
// How many "mkdir" calls the log holds.
std::size_t mkdir_calls();

}  // namespace fake_fs
