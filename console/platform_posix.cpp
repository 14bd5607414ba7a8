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

#include <cstdio>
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
bool in_is_terminal() {
  static const bool tty = isatty(STDIN_FILENO) == 1;
  return tty;
}

// A sequence kept ready for a signal handler, which may neither allocate nor format.
struct Ready {
  char data[512];
  std::size_t size = 0;
  void set(std::string_view s) {
    size = s.size() <= sizeof data ? s.size() : 0;
    std::memcpy(data, s.data(), size);
  }
};

// Everything the program changed on the terminal, so that one routine can put it back: at
// exit, on terminating signals and crashes, and around a stop (Ctrl-Z).
struct Changes {
  volatile sig_atomic_t attributes = 0, title = 0, resized = 0, cursor_hidden = 0, raw = 0,
                        mouse = 0, keyboard = 0;
  Ready sgr, title_text, resize_to, resize_back;
  termios original{}, raw_mode{};
};
Changes changes;
volatile sig_atomic_t interrupts_caught = 0;
volatile sig_atomic_t interrupt_flag = 0;
volatile sig_atomic_t stopped = 0;

// write(2) to the terminal until done; safe in a signal handler.
void put(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}
void put(const Ready& r) { put(std::string_view(r.data, r.size)); }

// Puts the terminal back as it was. Async-signal-safe: fixed bytes, write(2), tcsetattr(3).
void undo_changes() {
  const int saved_errno = errno;
  if (changes.mouse) put(term::mouse_off);
  if (changes.keyboard) put(term::keyboard_pop);
  if (changes.cursor_hidden) put(term::show_cursor);
  if (changes.attributes) put(term::reset_attributes);
  if (changes.title) put(term::pop_title);
  if (changes.resized) put(changes.resize_back);
  // Unread input is dropped, so that mouse reports still on their way never reach the shell.
  if (changes.raw) tcsetattr(STDIN_FILENO, TCSAFLUSH, &changes.original);
  errno = saved_errno;
}

// After a stop: make the changes again. Only what can be repeated safely when the stop was
// not ours (SIGSTOP), everything when it was.
void redo_changes(bool everything) {
  const int saved_errno = errno;
  if (changes.raw) tcsetattr(STDIN_FILENO, TCSANOW, &changes.raw_mode);
  if (changes.mouse) put(term::mouse_on);
  if (changes.cursor_hidden) put(term::hide_cursor);
  if (changes.attributes) put(changes.sgr);
  if (everything) {
    if (changes.keyboard) {
      put(term::keyboard_push);
      put(term::keyboard_query);  // the input state starts afresh and asks again
    }
    if (changes.title) {
      put(term::push_title);
      put(changes.title_text);
    }
    if (changes.resized) put(changes.resize_to);
  }
  errno = saved_errno;
}

void flush_streams() {
  std::cout.flush();
  std::fflush(stdout);
}

void at_exit() {
  flush_streams();
  undo_changes();
}

void die_by(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_terminate(int sig) {
  if (sig == SIGINT && interrupts_caught) {
    interrupt_flag = 1;
    return;
  }
  undo_changes();
  die_by(sig);
  _exit(128 + sig);  // the signal was blocked elsewhere
}

void on_crash(int sig) {
  undo_changes();
  die_by(sig);  // the handler was reset (SA_RESETHAND): the default action follows
}

volatile sig_atomic_t resumed = 0;

void on_continue(int) {
  redo_changes(stopped != 0);
  stopped = 0;
  resumed = 1;
}

void on_stop(int sig) {
  undo_changes();
  stopped = 1;
  die_by(sig);  // stops here; SIGCONT's handler makes the changes again
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

// Installs `handler` for `sig` unless someone else (the shell's SIG_IGN, a sanitizer) already
// handles it.
void take_over(int sig, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Before the first change: arrange for it to be undone however the program ends.
void prepare_undo() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(at_exit);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) take_over(sig, on_terminate, 0);
  // A stack of its own, so that even a stack overflow can put the terminal back.
  static char crash_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = crash_stack;
  ss.ss_size = sizeof crash_stack;
  sigaltstack(&ss, nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
    take_over(sig, on_crash, static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK));
  take_over(SIGTSTP, on_stop, SA_RESTART);
  take_over(SIGCONT, on_continue, SA_RESTART);
}

// Signals stay out while the record of changes is updated, so that a handler never sees
// half of it.
class Hold {
 public:
  Hold() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~Hold() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t old_;
};

void emit(std::string_view sequence) {
  prepare_undo();
  std::cout << sequence;
  std::cout.flush();
}

std::string native(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::optional<winsize> terminal_size() {
  winsize ws{};
  if (!out_is_terminal() || ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 ||
      ws.ws_row == 0)
    return std::nullopt;
  return ws;
}

std::int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Raw, no-echo input that reads without waiting; Ctrl-C and Ctrl-Z still signal.
void raw_input() {
  if (changes.raw || !in_is_terminal()) return;
  termios original{};
  if (tcgetattr(STDIN_FILENO, &original) != 0) return;
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  prepare_undo();
  {
    Hold hold;
    changes.original = original;
    changes.raw_mode = raw;
    changes.raw = 1;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

term::InputParser parser;
term::InputState input;

// Reads whatever input is waiting, without blocking, into the pointer and key state.
void drain() {
  if (!changes.raw) return;
  if (resumed) {  // releases made while we were stopped never reached us
    resumed = 0;
    input = term::InputState{};
  }
  std::vector<term::InputEvent> events;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    parser.feed(std::string_view(buffer, static_cast<std::size_t>(n)), events);
  }
  parser.flush(events);
  const std::int64_t now = now_ms();
  for (const auto& e : events) {
    input.apply(e, now);
    // With every key sent as an escape the terminal no longer signals for Ctrl-C, Ctrl-Z and
    // Ctrl-\; send those signals as the terminal would have.
    const auto* k = std::get_if<term::KeyEvent>(&e);
    if (k && k->exact && k->action == term::KeyEvent::Action::press &&
        k->modifiers == term::mod_ctrl) {
      if (k->virtual_key == 'C') raise(SIGINT);
      if (k->virtual_key == 'Z') raise(SIGTSTP);
      if (k->virtual_key == term::vk::oem_5) raise(SIGQUIT);
    }
  }
}

// The Windows console's input mode bits, kept for a terminal. Quick-edit (0x40) is on while
// the mouse belongs to the terminal's own selection.
constexpr std::uint32_t default_mode = 0x01F7;
std::uint32_t mode = default_mode;

void mouse_reporting(bool on) {
  if (on == (changes.mouse != 0)) return;
  if (on) {
    raw_input();
    prepare_undo();
    {
      Hold hold;
      changes.mouse = 1;
      changes.keyboard = 1;
    }
    emit(term::mouse_on);
    emit(term::keyboard_push);
    emit(term::keyboard_query);
  } else {
    emit(term::mouse_off);
    emit(term::keyboard_pop);
    Hold hold;
    changes.mouse = 0;
    changes.keyboard = 0;
  }
}

}  // namespace

void set_console_size(int columns, int lines) {
  if (!out_is_terminal() || columns <= 0 || lines <= 0) return;
  winsize before{};
  if (!changes.resized && ioctl(STDOUT_FILENO, TIOCGWINSZ, &before) == 0 && before.ws_row > 0) {
    prepare_undo();
    Hold hold;
    changes.resize_back.set(term::resize(before.ws_row, before.ws_col));
    changes.resized = 1;
  }
  {
    Hold hold;
    changes.resize_to.set(term::resize(lines, columns));
  }
  emit(term::resize(lines, columns));
}

void set_title(std::string_view title) {
  if (!out_is_terminal()) return;
  if (!changes.title) {
    prepare_undo();
    emit(term::push_title);
    changes.title = 1;
  }
  const std::string sequence = term::title(title);
  {
    Hold hold;
    changes.title_text.set(sequence);
  }
  emit(sequence);
}

void set_text_attribute(std::uint16_t attribute) {
  if (!out_is_terminal()) return;
  const std::string sequence = term::sgr(attribute);
  prepare_undo();
  {
    Hold hold;
    changes.sgr.set(sequence);
    changes.attributes = 1;
  }
  emit(sequence);
}

void clear_screen() {
  if (out_is_terminal()) emit(term::clear_screen);
}

void sleep_ms(std::int32_t milliseconds) {
  timespec t{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void write_text(std::string_view text) { std::cout << text; }

std::size_t text_width(std::string_view text) { return term::display_width(text); }

void restore_console() {
  flush_streams();
  // What was held or half-read belongs to the session that ends here.
  input = term::InputState{};
  parser = term::InputParser{};
  Hold hold;
  undo_changes();
  for (volatile sig_atomic_t* flag :
       {&changes.attributes, &changes.title, &changes.resized, &changes.cursor_hidden, &changes.raw,
        &changes.mouse, &changes.keyboard})
    *flag = 0;
  mode = default_mode;
}

void set_cursor_info(std::uint32_t, bool visible) {
  if (!out_is_terminal()) return;
  prepare_undo();
  {
    Hold hold;
    changes.cursor_hidden = visible ? 0 : 1;
  }
  emit(visible ? term::show_cursor : term::hide_cursor);
}

void set_cursor_position(std::int16_t x, std::int16_t y) {
  // Like the console, refuse a cell off the screen: the cursor stays where it is.
  const auto size = terminal_size();
  if (!size || x < 0 || y < 0 || x >= size->ws_col || y >= size->ws_row) return;
  emit(term::move_cursor(y + 1, x + 1));
}

std::optional<std::uint32_t> input_mode() {
  if (!in_is_terminal() || !out_is_terminal()) return std::nullopt;
  return mode;
}

void set_input_mode(std::uint32_t new_mode) {
  if (!in_is_terminal() || !out_is_terminal()) return;
  mode = new_mode;
  mouse_reporting((new_mode & quick_edit_mode) == 0);
}

// A terminal has no window that a program may restyle or raise.
void* console_window() { return nullptr; }
void* foreground_window() {
  // The terminal stands for the foreground window; its client area is its grid of cells.
  static int terminal;
  return out_is_terminal() ? &terminal : nullptr;
}
std::int32_t window_style(void*) { return 0; }
void set_window_style(void*, std::int32_t) {}
bool set_window_pos(void*, void*, std::uint32_t) { return false; }
bool is_window(void*) { return false; }

// A terminal reports cells; the layer answers in pixels of an 8 x 16 cell, so that the cell
// arithmetic above gives back the cell the terminal reported.
constexpr int cell_width = 8, cell_height = 16;

std::optional<Point> pointer_position() {
  drain();
  const auto cell = input.pointer();
  if (!cell) return std::nullopt;
  return Point{(cell->second - 1) * cell_width, (cell->first - 1) * cell_height};
}

bool screen_to_client(void*, Point&) { return true; }

std::optional<Rect> client_rect(void* window) {
  const auto size = terminal_size();
  if (window == nullptr || !size) return std::nullopt;
  return Rect{0, 0, size->ws_col * cell_width, size->ws_row * cell_height};
}

std::optional<Point> font_size() {
  if (!out_is_terminal()) return std::nullopt;
  return Point{cell_width, cell_height};
}

std::int16_t key_state(std::int32_t virtual_key) {
  raw_input();
  drain();
  return input.down(virtual_key, now_ms()) ? std::int16_t(-32768) : std::int16_t(0);
}

void catch_interrupts() {
  interrupts_caught = 1;
  struct sigaction sa {};
  sa.sa_handler = on_terminate;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

bool interrupted() { return interrupt_flag != 0; }

void end_interrupted() {
  flush_streams();
  undo_changes();
  std::cerr.flush();
  die_by(SIGINT);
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

std::size_t max_path_length() { return PATH_MAX - 1; }

InodeQuery free_inodes(std::string_view path) {
  struct statvfs s;
  if (::statvfs(native(path).c_str(), &s) != 0) return {errno != ENOENT, std::nullopt};
  if (s.f_files == 0) return {true, std::nullopt};  // the file system does not count inodes
  return {true, static_cast<std::uint64_t>(s.f_favail)};
}

}  // namespace platform
