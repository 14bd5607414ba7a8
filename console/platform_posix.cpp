// POSIX: the console effects as escape sequences on a terminal, directories through mkdir(2).
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

#include "console_platform.h"
#include "display_width.h"
#include "input_state.h"
#include "terminal_input.h"
#include "terminal_output.h"
#include "virtual_keys.h"

namespace platform {

// Escape sequences only make sense on a terminal; anything else gets the text alone.
bool out_is_terminal() {
  static const bool tty = isatty(STDOUT_FILENO) == 1;
  return tty;
}

namespace {

bool in_is_terminal() {
  static const bool tty = isatty(STDIN_FILENO) == 1;
  return tty;
}

// One side of a terminal change, prepared beforehand: a signal handler may neither allocate
// nor format, only write bytes (write(2)) and set terminal modes (tcsetattr(3)).
struct Effect {
  static constexpr std::size_t capacity = 512;
  char bytes[capacity]{};
  std::size_t size = 0;
  bool sets_modes = false;  // then standard input's terminal modes, after the bytes
  termios modes{};
  int when = TCSANOW;

  // Bytes longer than the capacity are left out.
  void set(std::string_view s) {
    size = s.size() <= capacity ? s.size() : 0;
    std::memcpy(bytes, s.data(), size);
  }
  void set(const termios& m, int w) {
    sets_modes = true;
    modes = m;
    when = w;
  }
};

// A change to the terminal: whether it is in force, what makes it (again) and what takes it
// back.
struct Change {
  volatile sig_atomic_t active = 0;
  Effect apply{}, undo{};
  // Making it again while it is in force changes nothing (modes, colours), unlike a push
  // (title, keyboard mode) or a resize that the user may have undone by hand.
  const bool repeatable;
};

// Every change the layer makes to the terminal, in the order they are made again after a stop
// (Ctrl-Z); they are taken back in the opposite order: at exit, on terminating signals and
// crashes, before a stop, and at restore_console.
enum class Slot : std::size_t { input, size, title, colours, cursor, keyboard, mouse, count };
Change changes[static_cast<std::size_t>(Slot::count)] = {
    // Raw input is taken back last, and drops unread input (TCSAFLUSH), so that mouse
    // reports still on their way never reach the shell.
    {.repeatable = true},   // input: raw, no echo
    {.repeatable = false},  // size: xterm's resize
    {.repeatable = false},  // title: pushed, then set
    {.repeatable = true},   // colours: SGR
    {.repeatable = true},   // cursor: hidden
    {.repeatable = false},  // keyboard: kitty flags pushed (and asked for)
    {.repeatable = true},   // mouse: reporting on
};
Change& change(Slot slot) { return changes[static_cast<std::size_t>(slot)]; }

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

void run(const Effect& e) {
  put(std::string_view(e.bytes, e.size));
  if (e.sets_modes) tcsetattr(STDIN_FILENO, e.when, &e.modes);
}

// Puts the terminal back as it was, the last change first. Async-signal-safe.
void undo_changes() {
  const int saved_errno = errno;
  for (std::size_t i = std::size(changes); i-- > 0;)
    if (changes[i].active) run(changes[i].undo);
  errno = saved_errno;
}

// After a stop: makes the changes in force again. All of them when the stop was ours (they
// were undone before it), only the repeatable ones when it was not (SIGSTOP: nothing was).
void redo_changes(bool everything) {
  const int saved_errno = errno;
  for (const Change& c : changes)
    if (c.active && (everything || c.repeatable)) run(c.apply);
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
  if ((sig == SIGINT || sig == SIGTERM || sig == SIGHUP) && interrupts_caught) {
    if (interrupt_flag == 0) interrupt_flag = sig;  // the first one is the one that stopped it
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

// Records that a change is in force: `apply` makes it (again), `undo` takes it back.
void record(Slot slot, std::string_view apply, std::string_view undo) {
  prepare_undo();
  Change& c = change(slot);
  Hold hold;
  c.apply.set(apply);
  c.undo.set(undo);
  c.active = 1;
}
// A change in force, made anew (another title, other colours): what makes it again.
void update(Slot slot, std::string_view apply) {
  Hold hold;
  change(slot).apply.set(apply);
}
// A change taken back by the program itself.
void forget(Slot slot) {
  Hold hold;
  change(slot).active = 0;
}
bool in_force(Slot slot) { return change(slot).active != 0; }

void emit(std::string_view sequence) {
  prepare_undo();
  std::cout << sequence;
  std::cout.flush();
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
  if (in_force(Slot::input) || !in_is_terminal()) return;
  termios original{};
  if (tcgetattr(STDIN_FILENO, &original) != 0) return;
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  prepare_undo();
  {
    Change& c = change(Slot::input);
    Hold hold;
    c.apply.set(raw, TCSANOW);
    c.undo.set(original, TCSAFLUSH);
    c.active = 1;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

term::InputParser parser;
term::InputState input;

// Reads whatever input is waiting, without blocking, into the pointer and key state.
void drain() {
  if (!in_force(Slot::input)) return;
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
      if (k->virtual_key == vk::oem_5) raise(SIGQUIT);
    }
  }
}

// The Windows console's input mode bits, kept for a terminal. Quick-edit (0x40) is on while
// the mouse belongs to the terminal's own selection.
constexpr std::uint32_t default_mode = 0x01F7;
std::uint32_t mode = default_mode;

void mouse_reporting(bool on) {
  if (on == in_force(Slot::mouse)) return;
  if (on) {
    raw_input();
    const std::string keyboard =
        std::string(term::keyboard_push) + std::string(term::keyboard_query);
    record(Slot::keyboard, keyboard, term::keyboard_pop);
    record(Slot::mouse, term::mouse_on, term::mouse_off);
    emit(keyboard);
    emit(term::mouse_on);
  } else {
    emit(term::mouse_off);
    emit(term::keyboard_pop);
    forget(Slot::mouse);
    forget(Slot::keyboard);
  }
}

}  // namespace

void set_console_size(int columns, int lines) {
  if (!out_is_terminal() || columns <= 0 || lines <= 0) return;
  const std::string sequence = term::resize(lines, columns);
  winsize before{};
  if (in_force(Slot::size))
    update(Slot::size, sequence);
  else if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &before) == 0 && before.ws_row > 0)
    record(Slot::size, sequence, term::resize(before.ws_row, before.ws_col));
  emit(sequence);
}

void set_title(std::string_view title) {
  if (!out_is_terminal()) return;
  const std::string sequence = term::title(title);
  std::string apply = std::string(term::push_title) + sequence;
  if (apply.size() > Effect::capacity) apply = term::push_title;  // made again without the text
  if (in_force(Slot::title)) {
    update(Slot::title, apply);
    emit(sequence);
  } else {
    record(Slot::title, apply, term::pop_title);
    emit(apply);
  }
}

void set_text_attribute(std::uint16_t attribute) {
  if (!out_is_terminal()) return;
  const std::string sequence = term::sgr(attribute);
  record(Slot::colours, sequence, term::reset_attributes);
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
  for (Change& c : changes) c.active = 0;
  mode = default_mode;
}

void set_cursor_info(std::uint32_t, bool visible) {
  if (!out_is_terminal()) return;
  if (visible)
    forget(Slot::cursor);
  else
    record(Slot::cursor, term::hide_cursor, term::show_cursor);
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

// A terminal reports cells; the layer answers in pixels of the cell of console_platform.h.
std::optional<Point> pointer_position() {
  drain();
  const auto at = input.pointer();
  if (!at) return std::nullopt;
  return Point{(at->second - 1) * cell.x, (at->first - 1) * cell.y};
}

bool screen_to_client(void*, Point&) { return true; }

std::optional<Rect> client_rect(void* window) {
  const auto size = terminal_size();
  if (window == nullptr || !size) return std::nullopt;
  return Rect{0, 0, size->ws_col * cell.x, size->ws_row * cell.y};
}

std::optional<Point> font_size() {
  if (!out_is_terminal()) return std::nullopt;
  return cell;
}

std::int16_t key_state(std::int32_t virtual_key) {
  raw_input();
  drain();
  return input.down(virtual_key, now_ms()) ? std::int16_t(-32768) : std::int16_t(0);
}

bool take_press(std::int32_t virtual_key) {
  raw_input();
  drain();
  return input.take_press(virtual_key);
}

void catch_interrupts() {
  interrupts_caught = 1;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // Ignored by whoever started us (a background job of a non-interactive shell, nohup): it
    // stays so.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_terminate;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

bool interrupted() { return interrupt_flag != 0; }

int interrupt_signal() { return static_cast<int>(interrupt_flag); }

void end_interrupted() {
  flush_streams();
  undo_changes();
  std::cerr.flush();
  const int sig = interrupt_flag != 0 ? static_cast<int>(interrupt_flag) : SIGINT;
  die_by(sig);
  _exit(128 + sig);  // the signal was blocked or ignored by whoever started us
}

bool err_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace platform
