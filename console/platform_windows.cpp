// Windows: the console API and the narrow (code page) file API.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "console_platform.h"

namespace platform {

namespace {

HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE in() { return GetStdHandle(STD_INPUT_HANDLE); }

// What the toolkit changed on the console, to be put back at exit.
struct Changes {
  bool registered = false;
  std::optional<DWORD> input_mode;
  std::optional<CONSOLE_CURSOR_INFO> cursor;
  std::optional<WORD> attribute;
};
Changes changes;

void undo_changes() {
  std::cout.flush();
  if (changes.input_mode) SetConsoleMode(in(), *changes.input_mode);
  if (changes.cursor) SetConsoleCursorInfo(out(), &*changes.cursor);
  if (changes.attribute) SetConsoleTextAttribute(out(), *changes.attribute);
  changes.input_mode.reset();
  changes.cursor.reset();
  changes.attribute.reset();
}

void prepare_undo() {
  if (changes.registered) return;
  changes.registered = true;
  std::atexit(undo_changes);
}

}  // namespace

void set_console_size(int columns, int lines) {
  if (columns <= 0 || lines <= 0 || columns > 0x7FFF || lines > 0x7FFF) return;
  std::cout.flush();
  const HANDLE h = out();
  // The window must fit inside the buffer at every step: shrink the window first, then set
  // the buffer, then open the window to the full buffer.
  SMALL_RECT tiny{0, 0, 0, 0};
  SetConsoleWindowInfo(h, TRUE, &tiny);
  SetConsoleScreenBufferSize(h, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(lines)});
  SMALL_RECT full{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(lines - 1)};
  SetConsoleWindowInfo(h, TRUE, &full);
}

void set_title(std::string_view title) { SetConsoleTitleA(std::string(title).c_str()); }

void set_text_attribute(std::uint16_t attribute) {
  std::cout.flush();  // text already written keeps the colour it was written in
  if (!changes.attribute) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out(), &info)) {
      prepare_undo();
      changes.attribute = info.wAttributes;
    }
  }
  SetConsoleTextAttribute(out(), attribute);
}

void write_text(std::string_view text) { std::cout << text; }

// GBK: a wide character is two bytes and two columns.
std::size_t text_width(std::string_view text) { return text.size(); }

void restore_console() { undo_changes(); }

void set_cursor_info(std::uint32_t size, bool visible) {
  std::cout.flush();
  if (!changes.cursor) {
    CONSOLE_CURSOR_INFO before;
    if (GetConsoleCursorInfo(out(), &before)) {
      prepare_undo();
      changes.cursor = before;
    }
  }
  CONSOLE_CURSOR_INFO info{static_cast<DWORD>(size), visible ? TRUE : FALSE};
  SetConsoleCursorInfo(out(), &info);
}

void set_cursor_position(std::int16_t x, std::int16_t y) {
  std::cout.flush();  // text goes where the cursor stood when it was written
  SetConsoleCursorPosition(out(), COORD{x, y});
}

std::optional<std::uint32_t> input_mode() {
  DWORD mode = 0;
  if (!GetConsoleMode(in(), &mode)) return std::nullopt;
  return mode;
}

void set_input_mode(std::uint32_t mode) {
  if (!changes.input_mode) {
    DWORD before = 0;
    if (GetConsoleMode(in(), &before)) {
      prepare_undo();
      changes.input_mode = before;
    }
  }
  SetConsoleMode(in(), mode);
}

void* console_window() { return GetConsoleWindow(); }
void* foreground_window() { return GetForegroundWindow(); }
std::int32_t window_style(void* window) {
  return GetWindowLongA(static_cast<HWND>(window), GWL_STYLE);
}
void set_window_style(void* window, std::int32_t style) {
  SetWindowLongA(static_cast<HWND>(window), GWL_STYLE, style);
}
bool set_window_pos(void* window, void* insert_after, std::uint32_t flags) {
  return SetWindowPos(static_cast<HWND>(window), static_cast<HWND>(insert_after), 0, 0, 0, 0,
                      flags) != 0;
}
bool is_window(void* window) { return IsWindow(static_cast<HWND>(window)) != 0; }

std::optional<Point> pointer_position() {
  POINT p;
  if (!GetCursorPos(&p)) return std::nullopt;
  return Point{p.x, p.y};
}

bool screen_to_client(void* window, Point& point) {
  POINT p{point.x, point.y};
  if (!ScreenToClient(static_cast<HWND>(window), &p)) return false;
  point = {p.x, p.y};
  return true;
}

std::optional<Rect> client_rect(void* window) {
  RECT r;
  if (!GetClientRect(static_cast<HWND>(window), &r)) return std::nullopt;
  return Rect{r.left, r.top, r.right, r.bottom};
}

std::optional<Point> font_size() {
  CONSOLE_FONT_INFO font;
  if (!GetCurrentConsoleFont(out(), FALSE, &font)) return std::nullopt;
  return Point{font.dwFontSize.X, font.dwFontSize.Y};
}

std::int16_t key_state(std::int32_t virtual_key) { return GetKeyState(virtual_key); }

// GetAsyncKeyState's low bit: the key went down since the last GetAsyncKeyState call for it.
// It reads the physical mouse buttons, so a swapped left and right are swapped back here.
bool take_press(std::int32_t virtual_key) {
  if (GetSystemMetrics(SM_SWAPBUTTON) != 0) {
    if (virtual_key == VK_LBUTTON)
      virtual_key = VK_RBUTTON;
    else if (virtual_key == VK_RBUTTON)
      virtual_key = VK_LBUTTON;
  }
  return (GetAsyncKeyState(virtual_key) & 1) != 0;
}

void clear_screen() {
  std::cout.flush();
  const HANDLE h = out();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterA(h, ' ', cells, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(h, info.wAttributes, cells, COORD{0, 0}, &written);
  SetConsoleCursorPosition(h, COORD{0, 0});
}

void sleep_ms(std::int32_t milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

namespace {
volatile LONG interrupt_flag = 0;
BOOL WINAPI note_interrupt(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&interrupt_flag, 1);
    return TRUE;
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The console is going: the system ends the process once this returns, so it waits here
    // while the work stops and what was measured is written (end_interrupted() ends the
    // process), up to the few seconds the system allows.
    InterlockedExchange(&interrupt_flag, 1);
    Sleep(4500);
    return TRUE;
  }
  return FALSE;
}
}  // namespace

void catch_interrupts() { SetConsoleCtrlHandler(note_interrupt, TRUE); }

bool interrupted() { return InterlockedCompareExchange(&interrupt_flag, 0, 0) != 0; }

int interrupt_signal() { return interrupted() ? 2 : 0; }

void end_interrupted() {
  undo_changes();
  std::cerr.flush();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool out_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(out(), &mode) != 0;
}

bool err_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
