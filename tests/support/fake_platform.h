// A platform layer for tests: an in-memory file system and a log of console calls.
#pragma once

#include <array>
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
                                         // (once their parent exists, as a system's would)
  std::vector<std::string> mkdir_calls;  // paths exactly as the toolkit passed them
  std::vector<std::string> console;      // "size 50x25", "title ...", "attr 15", "clear", "sleep 5"
  std::size_t max_path = 4095;
  std::optional<std::uint64_t> inodes;
  bool interrupted = false;
  bool out_terminal = true;
  bool err_terminal = false;

  // Console: the log above also gets "text ...", "cursor 8 hidden", "move x,y" (or
  // "move x,y refused"), "mode 0x..", "style ...", "pos ...", "restore", "key 1" (a key's
  // state read), "press 1" (its press since the last look taken).
  int buffer_columns = 80, buffer_rows = 25;  // positions outside are refused
  int cursor_x = 0, cursor_y = 0;
  std::optional<std::uint32_t> mode = 0x01F7;  // nothing: standard input is no console
  // Windows and pointer. Handles are small numbers; the console's window is 1.
  std::set<std::uintptr_t> windows = {1};
  std::uintptr_t foreground = 1;
  std::map<std::uintptr_t, std::int32_t> styles;
  bool window_pos_result = true;
  std::optional<std::pair<int, int>> pointer;  // screen pixels (x, y)
  std::pair<int, int> client_origin{0, 0};     // screen pixel of the client area's (0, 0)
  std::optional<std::array<int, 4>> client = std::array<int, 4>{0, 0, 640, 400};  // l, t, r, b
  std::optional<std::pair<int, int>> font = std::pair<int, int>{8, 16};
  std::map<std::int32_t, std::int16_t> keys;  // GetKeyState results; absent keys are up
  std::set<std::int32_t> presses;             // went down since take_press last asked
};

// Thrown by end_interrupted(), which must not return.
struct Ended {};

State& state();
void reset();
// "a\b/c\" -> "a/b/c"
std::string normal(std::string_view path);

}  // namespace fake
