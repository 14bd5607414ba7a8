/*
 * Replaces the console and window calls with a recorder. Calls that act on the console append a
 * line of text to one log, in the order they arrive, while queries answer from fields that a test
 * sets beforehand. A few do both: moving the cursor, writing text and setting a mode or style also
 * update what later calls see. Nothing here locks, so the calls belong on one thread.
 */
#include "tests/support/fake_platform.h"

#include <cstdio>

#include "console/console_platform.h"

namespace fake {

State& state() {
  static State s;
  return s;
}

// Assigns a fresh State, clearing the log and the prepared answers together.
void reset() { state() = State{}; }

}  // namespace fake

namespace platform {

void set_console_size(int columns, int lines) {
  fake::state().console.push_back("size " + std::to_string(columns) + "x" + std::to_string(lines));
}
void set_title(std::string_view title) {
  fake::state().console.push_back("title " + std::string(title));
}
void set_text_attribute(std::uint16_t a) {
  fake::state().console.push_back("attr " + std::to_string(a));
}
void clear_screen() { fake::state().console.push_back("clear"); }
void sleep_ms(std::int32_t ms) { fake::state().console.push_back("sleep " + std::to_string(ms)); }

void write_text(std::string_view text) {
  auto& s = fake::state();
  s.console.push_back("text " + std::string(text));
  // One byte counts as one column, as in text_width(); the two have to agree. The cursor does not
  // wrap at the edge.
  s.cursor_x += static_cast<int>(text.size());
}
std::size_t text_width(std::string_view text) { return text.size(); }
void restore_console() { fake::state().console.push_back("restore"); }

void set_cursor_info(std::uint32_t size, bool visible) {
  fake::state().console.push_back("cursor " + std::to_string(size) +
                                  (visible ? " shown" : " hidden"));
}
void set_cursor_position(std::int16_t x, std::int16_t y) {
  auto& s = fake::state();
  std::string entry = "move " + std::to_string(x) + "," + std::to_string(y);
  // Positions count from 0: with 80 columns, x = 79 is accepted and 80 refused. A refused move is
  // logged but leaves the cursor where it was.
  if (x < 0 || y < 0 || x >= s.buffer_columns || y >= s.buffer_rows) {
    entry += " refused";
  } else {
    s.cursor_x = x;
    s.cursor_y = y;
  }
  s.console.push_back(entry);
}

std::optional<std::uint32_t> input_mode() { return fake::state().mode; }
void set_input_mode(std::uint32_t mode) {
  auto& s = fake::state();
  s.mode = mode;
  // Just large enough: 7 characters of "mode 0x", up to 8 hex digits and the final zero. Mode 7 is
  // logged as "mode 0x0007".
  char hex[16];
  std::snprintf(hex, sizeof hex, "mode 0x%04X", static_cast<unsigned>(mode));
  s.console.push_back(hex);
}

namespace {
// Windows here are plain numbers dressed as pointers, and are never dereferenced.
std::uintptr_t id(void* window) { return reinterpret_cast<std::uintptr_t>(window); }
}  // namespace

// The console's window is number 1, the key under which a test finds its style.
void* console_window() { return reinterpret_cast<void*>(std::uintptr_t{1}); }
void* foreground_window() { return reinterpret_cast<void*>(fake::state().foreground); }
// A window with no style set reads as 0 and gains an entry.
std::int32_t window_style(void* window) { return fake::state().styles[id(window)]; }
void set_window_style(void* window, std::int32_t style) {
  auto& s = fake::state();
  s.styles[id(window)] = style;
  s.console.push_back("style " + std::to_string(id(window)) + " " + std::to_string(style));
}
bool set_window_pos(void* window, void* after, std::uint32_t flags) {
  auto& s = fake::state();
  s.console.push_back("pos " + std::to_string(id(window)) + " after " +
                      std::to_string(static_cast<std::intptr_t>(id(after))) + " flags " +
                      std::to_string(flags));
  return s.window_pos_result;
}
bool is_window(void* window) { return fake::state().windows.count(id(window)) != 0; }
std::optional<Point> pointer_position() {
  const auto& p = fake::state().pointer;
  if (!p) return std::nullopt;
  return Point{p->first, p->second};
}
// With the origin at (10, 20), the point (15, 50) becomes (5, 30), whichever window is given.
bool screen_to_client(void*, Point& point) {
  const auto& s = fake::state();
  point.x -= s.client_origin.first;
  point.y -= s.client_origin.second;
  return true;
}
std::optional<Rect> client_rect(void*) {
  const auto& c = fake::state().client;
  if (!c) return std::nullopt;
  return Rect{(*c)[0], (*c)[1], (*c)[2], (*c)[3]};
}
std::optional<Point> font_size() {
  const auto& f = fake::state().font;
  if (!f) return std::nullopt;
  return Point{f->first, f->second};
}
// Asking is logged but changes nothing; a key that was not set reads as 0.
std::int16_t key_state(std::int32_t virtual_key) {
  auto& s = fake::state();
  s.console.push_back("key " + std::to_string(virtual_key));
  const auto k = s.keys.find(virtual_key);
  return k == s.keys.end() ? std::int16_t{0} : k->second;
}
// Uses the press up: a second call for the same key returns false until a test adds it again.
bool take_press(std::int32_t virtual_key) {
  auto& s = fake::state();
  s.console.push_back("press " + std::to_string(virtual_key));
  return s.presses.erase(virtual_key) != 0;
}

void catch_interrupts() { fake::state().console.push_back("catch interrupts"); }
bool interrupted() { return fake::state().interrupted; }
// 2 is the number of SIGINT.
int interrupt_signal() { return fake::state().interrupted ? 2 : 0; }
// Throws where a real program would end, so the test can catch it and carry on.
void end_interrupted() { throw fake::Ended{}; }
bool out_is_terminal() { return fake::state().out_terminal; }
bool err_is_terminal() { return fake::state().err_terminal; }

}  // namespace platform
