// A platform layer for tests: a log of console calls and the console's state.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct State {
  std::vector<std::string> console;  // "size 50x25", "title ...", "attr 15", "clear", "sleep 5"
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

}  // namespace fake
