// Windows: the console API and the narrow (code page) file API.
#include <windows.h>

#include <iostream>

#include "console/platform.h"

namespace platform {

namespace {

HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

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
  SetConsoleTextAttribute(out(), attribute);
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
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupt_flag, 1);
  return TRUE;
}
}  // namespace

void catch_interrupts() { SetConsoleCtrlHandler(note_interrupt, TRUE); }

bool interrupted() { return InterlockedCompareExchange(&interrupt_flag, 0, 0) != 0; }

void end_interrupted() {
  std::cout.flush();
  std::cerr.flush();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool err_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

MkdirResult make_directory(std::string_view path) {
  const std::string p(path);
  if (CreateDirectoryA(p.c_str(), nullptr)) return {MkdirStatus::created, 0};
  const DWORD e = GetLastError();
  if (e == ERROR_PATH_NOT_FOUND) return {MkdirStatus::parent_missing, static_cast<int>(e)};
  if (e == ERROR_ALREADY_EXISTS) {
    const DWORD a = GetFileAttributesA(p.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
      return {MkdirStatus::exists, 0};
  }
  return {MkdirStatus::failed, static_cast<int>(e)};
}

std::string error_text(int error) {
  char* buffer = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = n ? std::string(buffer, n) : "error " + std::to_string(error);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// CreateDirectoryA takes at most MAX_PATH - 12 characters, terminator included.
std::size_t max_path_length() { return MAX_PATH - 12 - 1; }

// NTFS has no fixed inode table to run out of.
InodeQuery free_inodes(std::string_view) { return {true, std::nullopt}; }

}  // namespace platform
