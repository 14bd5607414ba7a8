// The Windows console: code page 936 for the GBK texts while wtree runs, and a wait for a key
// when the console is wtree's own.
#include <windows.h>

#include <ostream>
#include <string>

#include "session.h"
#include "wtree_texts.h"

namespace session {

namespace {

UINT saved_code_page = 0;  // the code page to put back, 0 when unchanged

bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// A console that no shell shares: the one Windows made for a program started from Explorer.
bool own_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void wait_for_key() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);  // keys typed before the end were answers, not this one
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace

void begin() {
  const UINT cp = GetConsoleOutputCP();
  if (cp != 0 && cp != 936 && SetConsoleOutputCP(936)) saved_code_page = cp;
}

void end(std::ostream& out, bool pause) {
  if (pause && own_console() && is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE)) {
    out << '\n' << text::press_a_key << std::flush;
    wait_for_key();
  }
  if (saved_code_page != 0) SetConsoleOutputCP(saved_code_page);
  saved_code_page = 0;
}

}  // namespace session

namespace session {

std::string system_name() { return "Windows"; }

std::string kernel_release() {
  // GetVersionEx answers what the program's manifest claims; the kernel's own call tells the
  // truth.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto get = ntdll ? reinterpret_cast<GetVersion>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (get == nullptr || get(&v) != 0) return "";
  return std::to_string(v.dwMajorVersion) + '.' + std::to_string(v.dwMinorVersion) + '.' +
         std::to_string(v.dwBuildNumber);
}

std::string host_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

}  // namespace session
