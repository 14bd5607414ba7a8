// A platform layer for tests: an in-memory file system and a log of console calls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake {

// Error codes the fake reports; opaque numbers, as the toolkit treats them.
inline constexpr int no_entry = 2;
inline constexpr int exists_not_dir = 17;
inline constexpr int not_a_dir = 20;

struct State {
  std::set<std::string> dirs;            // normalised: '/' separators, no trailing separator
  std::set<std::string> files;           // plain files standing in the way
  std::map<std::string, int> refuse;     // directories whose creation fails with this code
  std::vector<std::string> mkdir_calls;  // paths exactly as the toolkit passed them
  std::vector<std::string> console;      // "size 50x25", "title ...", "attr 15", "clear", "sleep 5"
  std::size_t max_path = 4095;
  std::optional<std::uint64_t> inodes;
  bool interrupted = false;
  bool err_terminal = false;
};

// Thrown by end_interrupted(), which must not return.
struct Ended {};

State& state();
void reset();
// "a\b/c\" -> "a/b/c"
std::string normal(std::string_view path);

}  // namespace fake
