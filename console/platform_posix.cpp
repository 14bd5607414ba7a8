// POSIX: the console effects as escape sequences on a terminal, directories through mkdir(2).
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "console/platform.h"
#include "console/terminal.h"

namespace platform {

namespace {

// Escape sequences only make sense on a terminal; anything else gets the text alone.
bool out_is_terminal() {
  static const bool tty = isatty(STDOUT_FILENO) == 1;
  return tty;
}

// What the program changed on the terminal, so that it can be put back at exit.
struct Restore {
  bool registered = false;
  bool attributes = false;
  bool title = false;
  winsize size{};
  bool resized = false;
};
Restore restore;

void write_all(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

void undo_terminal_changes() {
  std::cout.flush();
  if (restore.attributes) write_all(term::reset_attributes);
  if (restore.title) write_all(term::pop_title);
  if (restore.resized) write_all(term::resize(restore.size.ws_row, restore.size.ws_col));
}

void emit(std::string_view sequence) {
  if (!restore.registered) {
    restore.registered = true;
    std::atexit(undo_terminal_changes);
  }
  std::cout << sequence;
  std::cout.flush();
}

std::string native(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace

void set_console_size(int columns, int lines) {
  if (!out_is_terminal() || columns <= 0 || lines <= 0) return;
  if (!restore.resized && ioctl(STDOUT_FILENO, TIOCGWINSZ, &restore.size) == 0 &&
      restore.size.ws_row > 0)
    restore.resized = true;
  emit(term::resize(lines, columns));
}

void set_title(std::string_view title) {
  if (!out_is_terminal()) return;
  if (!restore.title) {
    restore.title = true;
    emit(term::push_title);
  }
  emit(term::title(title));
}

void set_text_attribute(std::uint16_t attribute) {
  if (!out_is_terminal()) return;
  restore.attributes = true;
  emit(term::sgr(attribute));
}

void clear_screen() {
  if (out_is_terminal()) emit(term::clear_screen);
}

void sleep_ms(std::int32_t milliseconds) {
  timespec t{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

namespace {
volatile sig_atomic_t interrupt_flag = 0;
void note_interrupt(int) { interrupt_flag = 1; }
}  // namespace

void catch_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = note_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

bool interrupted() { return interrupt_flag != 0; }

void end_interrupted() {
  undo_terminal_changes();
  std::cerr.flush();
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
  _exit(130);  // SIGINT was blocked or ignored by whoever started us
}

bool err_is_terminal() { return isatty(STDERR_FILENO) == 1; }

MkdirResult make_directory(std::string_view path) {
  const std::string p = native(path);
  if (::mkdir(p.c_str(), 0777) == 0) return {MkdirStatus::created, 0};
  const int e = errno;
  if (e == ENOENT) return {MkdirStatus::parent_missing, e};
  if (e == EEXIST) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {MkdirStatus::exists, 0};
  }
  return {MkdirStatus::failed, e};
}

std::string error_text(int error) { return std::strerror(error); }

std::size_t max_path_length() { return PATH_MAX - 1; }

InodeQuery free_inodes(std::string_view path) {
  struct statvfs s;
  if (::statvfs(native(path).c_str(), &s) != 0) return {errno != ENOENT, std::nullopt};
  if (s.f_files == 0) return {true, std::nullopt};  // the file system does not count inodes
  return {true, static_cast<std::uint64_t>(s.f_favail)};
}

}  // namespace platform
