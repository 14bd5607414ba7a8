// The few operating-system services the toolkit needs, as plain functions.
// Exactly one implementation is linked into a program: platform_windows.cpp,
// platform_posix.cpp, or a test's fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace platform {

// Console set-up.
void set_console_size(int columns, int lines);
void set_title(std::string_view title);
void set_text_attribute(std::uint16_t attribute);
void clear_screen();
void sleep_ms(std::int32_t milliseconds);

// Text for standard output, written after everything before it (text and console calls).
void write_text(std::string_view text);
// Columns that `text` takes on the screen: its bytes on Windows (GBK: two bytes for a wide
// character), its display columns in a UTF-8 terminal.
std::size_t text_width(std::string_view text);
// Puts back the terminal or console as it was before the toolkit's changes.
void restore_console();

// Cursor (SetConsoleCursorInfo, SetConsoleCursorPosition). The console refuses a position
// off its buffer and the cursor stays.
void set_cursor_info(std::uint32_t size, bool visible);
void set_cursor_position(std::int16_t x, std::int16_t y);

// Console mode of standard input (GetConsoleMode, SetConsoleMode), in the Windows bits;
// nothing when standard input is no console.
inline constexpr std::uint32_t quick_edit_mode = 0x0040;
std::optional<std::uint32_t> input_mode();
void set_input_mode(std::uint32_t mode);

// Windows, pointer and keys (user32). A handle is an HWND; null is no window.
struct Point {
  std::int32_t x, y;
};
struct Rect {
  std::int32_t left, top, right, bottom;
};
// Window sizes are counted in cells of this many pixels, whatever the font. A terminal, which
// knows cells alone, answers in pixels of this cell, so that the arithmetic above it gives
// back the cells the terminal reported.
inline constexpr Point cell{8, 16};
void* console_window();
void* foreground_window();
std::int32_t window_style(void* window);
void set_window_style(void* window, std::int32_t style);
// SetWindowPos with position and size 0, 0, 0, 0.
bool set_window_pos(void* window, void* insert_after, std::uint32_t flags);
bool is_window(void* window);
// Pointer position in screen pixels (GetCursorPos).
std::optional<Point> pointer_position();
// ScreenToClient; the point is left alone when it fails.
bool screen_to_client(void* window, Point& point);
std::optional<Rect> client_rect(void* window);
// Cell size of the console's current font (GetCurrentConsoleFont).
std::optional<Point> font_size();
// GetKeyState: negative while the key is down.
std::int16_t key_state(std::int32_t virtual_key);
// Whether the key went down since the last call for it, whether it is still down or was
// released before anyone looked (GetAsyncKeyState's low bit). Asking forgets the press.
bool take_press(std::int32_t virtual_key);

// Interrupts. After catch_interrupts(), Ctrl-C (SIGINT, SIGTERM and SIGHUP; CTRL_C_EVENT,
// CTRL_BREAK_EVENT and the console's closing on Windows) sets a flag instead of ending the
// process, so that long work can stop cleanly; the flag stays set.
void catch_interrupts();
bool interrupted();
// The signal that set the flag (SIGINT for Windows' events), 0 while none came.
int interrupt_signal();
// Undoes the program's terminal changes and ends the process as interrupted: on POSIX by the
// signal that came (SIGINT when none did) with its default action (status 130 or 143 in a
// shell), on Windows with STATUS_CONTROL_C_EXIT.
[[noreturn]] void end_interrupted();
// Whether standard output or standard error is a terminal (a console on Windows).
bool out_is_terminal();
bool err_is_terminal();

}  // namespace platform
