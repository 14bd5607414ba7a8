/*
 * Stands in for the console and file system calls of the platform layer, so that code under test
 * touches neither. The calls work on one shared State: console calls append to its log,
 * make_directory() consults and grows its sets of paths, and the queries answer from fields a test
 * fills in. The state lives as long as the process, so reset() comes before a test sets it up.
 */
#include "tests/fake_platform.h"

#include "console/platform.h"

namespace fake {

State& state() {
  static State s;
  return s;
}

void reset() { state() = State{}; }

// A path of separators alone shrinks to "/", and an empty one stays empty.
std::string normal(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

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

void catch_interrupts() { fake::state().console.push_back("catch interrupts"); }
bool interrupted() { return fake::state().interrupted; }
void end_interrupted() { throw fake::Ended{}; }
bool err_is_terminal() { return fake::state().err_terminal; }

// The order of the checks decides the answer: a refusal wins even over a directory already there,
// and the parent is looked at last.
MkdirResult make_directory(std::string_view path) {
  auto& s = fake::state();
  s.mkdir_calls.emplace_back(path);
  const std::string p = fake::normal(path);
  if (auto r = s.refuse.find(p); r != s.refuse.end()) return {MkdirStatus::failed, r->second};
  if (s.files.count(p)) return {MkdirStatus::failed, fake::exists_not_dir};
  if (s.dirs.count(p) || p.empty() || p == "/") return {MkdirStatus::exists, 0};
  const auto slash = p.rfind('/');
  // "a/b" gives "a", "/a" gives "/", and "a" gives "", which needs no entry in `dirs`.
  const std::string parent = slash == std::string::npos ? "" : p.substr(0, slash == 0 ? 1 : slash);
  if (s.files.count(parent)) return {MkdirStatus::failed, fake::not_a_dir};
  if (!parent.empty() && parent != "/" && !s.dirs.count(parent))
    return {MkdirStatus::parent_missing, fake::no_entry};
  s.dirs.insert(p);
  return {MkdirStatus::created, 0};
}

std::string error_text(int error) { return "error " + std::to_string(error); }

std::size_t max_path_length() { return fake::state().max_path; }

InodeQuery free_inodes(std::string_view path) {
  const auto& s = fake::state();
  const std::string p = fake::normal(path);
  if (p != "." && p != "/" && !s.dirs.count(p)) return {false, std::nullopt};
  return {true, s.inodes};
}

}  // namespace platform
