#include "tests/support/fake_fs.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace fake_fs {

State& state() {
  static State s;
  return s;
}

void reset() { state() = State{}; }

std::string normal(std::string_view path) {
  std::vector<std::string> parts;
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (const char c : path) {
    if (c == '/' || c == '\\')
      flush();
    else
      part += c;
  }
  flush();
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

std::size_t mkdir_calls() {
  const auto& c = state().calls;
  return static_cast<std::size_t>(std::count_if(
      c.begin(), c.end(), [](const std::string& s) { return s.rfind("mkdir ", 0) == 0; }));
}

namespace {

bool is_root(const std::string& p) { return p.empty() || p == "/"; }

std::string parent_of(const std::string& p) {
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// The full path of `path` relative to `at`, or nothing (and a misuse noted) for a bad handle.
std::optional<std::string> resolve(fsys::Dir at, std::string_view path, const char* call) {
  auto& s = state();
  s.calls.push_back(std::string(call) + " " + std::to_string(at) + " " + std::string(path));
  s.longest_call = std::max(s.longest_call, path.size());
  if (at == 0) return normal(path);
  const auto it = s.open.find(at);
  if (it == s.open.end()) {
    s.misuse.push_back(std::string(call) + " on handle " + std::to_string(at) + " not open");
    return std::nullopt;
  }
  return normal(it->second + "/" + std::string(path));
}

// How the ancestors of `p` stand: 0 when all are directories, else an error, and whether it is
// that one is missing.
std::pair<int, bool> ancestors(const std::string& p) {
  const auto& s = state();
  std::vector<std::string> up;
  for (std::string a = parent_of(p); !is_root(a); a = parent_of(a)) up.push_back(a);
  for (auto it = up.rbegin(); it != up.rend(); ++it) {
    if (s.dirs.count(*it)) continue;
    if (s.files.count(*it)) return {not_a_dir, false};
    if (const auto b = s.broken.find(*it); b != s.broken.end())
      return {b->second, b->second == no_entry};
    return {no_entry, true};
  }
  return {0, false};
}

}  // namespace

}  // namespace fake_fs

namespace fsys {

using namespace fake_fs;

namespace {

// Walks on several threads (--jobs) call in at once: one call at a time.
std::unique_lock<std::mutex> one_at_a_time() {
  static std::mutex m;
  return std::unique_lock(m);
}

}  // namespace

Dir current_directory() { return 0; }

Made make_directory(Dir at, std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto p = resolve(at, path, "mkdir");
  if (!p) return {{bad_handle}, false};
  if (path.size() > s.limits.call_path) return {{name_too_long}, false};
  if (s.dirs.count(*p) || is_root(*p)) return {{}, false, true};
  if (s.files.count(*p)) return {{not_a_dir}, false};
  if (const auto b = s.broken.find(*p); b != s.broken.end()) return {{b->second}, false};
  if (const auto [e, missing] = ancestors(*p); e) return {{e}, missing};
  if (const auto r = s.refuse.find(*p); r != s.refuse.end()) return {{r->second}, false};
  s.dirs.insert(*p);
  s.makers[parent_of(*p)].insert(std::this_thread::get_id());
  return {};
}

Opened open_directory(Dir at, std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto p = resolve(at, path, "open");
  if (!p) return {{bad_handle}, false, 0};
  if (path.size() > s.limits.call_path) return {{name_too_long}, false, 0};
  if (const auto r = s.refuse_open.find(*p); r != s.refuse_open.end())
    return {{r->second}, false, 0};
  if (!s.dirs.count(*p) && !is_root(*p)) {
    if (s.files.count(*p)) return {{not_a_dir}, false, 0};
    if (const auto b = s.broken.find(*p); b != s.broken.end())
      return {{b->second}, b->second == no_entry, 0};
    const auto [e, missing] = ancestors(*p);
    return {{e ? e : no_entry}, e ? missing : true, 0};
  }
  const Dir h = s.next_handle++;
  s.open[h] = *p;
  s.most_open = std::max(s.most_open, s.open.size());
  return {{}, false, h};
}

void close_directory(Dir dir) {
  const auto lock = one_at_a_time();
  auto& s = state();
  s.calls.push_back("close " + std::to_string(dir));
  if (s.open.erase(dir) == 0) s.misuse.push_back("close of handle " + std::to_string(dir));
}

Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto p = resolve(at, path, "file");
  if (!p) return {{bad_handle}};
  if (path.size() > s.limits.call_path) return {{name_too_long}};
  if (s.dirs.count(*p) || is_root(*p)) return {{not_a_dir}};
  if (const auto [e, missing] = ancestors(*p); e) return {{e}};
  if (const auto r = s.refuse.find(*p); r != s.refuse.end()) return {{r->second}};
  if (const auto f = s.sizes.find(*p); f != s.sizes.end() && f->second == size) return {{}, true};
  if (size != 0 && data.empty()) s.misuse.push_back("no data to write " + *p);
  s.sizes[*p] = size;
  if (sparse) {
    s.sparse.insert(*p);
  } else {
    // Written chunk by chunk, as a system would, asking between them whether to stop; the
    // bytes themselves kept for small files, for reading back.
    const std::uint64_t chunk = std::max<std::uint64_t>(data.size(), 1);
    const bool keep = size <= (std::uint64_t{16} << 20) && !data.empty();
    std::string& content = s.contents[*p];
    content.clear();
    for (std::uint64_t left = size; left != 0;) {
      const std::uint64_t n = std::min(left, chunk);
      if (keep) content.append(data.substr(0, static_cast<std::size_t>(n)));
      s.written += n;
      left -= n;
      if (left != 0 && stop()) {
        s.sizes[*p] = size - left;
        return {{}, false, true};
      }
    }
  }
  return {};
}

namespace {

// What stands at the normalised path `p`: nothing, or its kind.
std::optional<Kind> kind_at(const std::string& p) {
  const auto& s = state();
  if (s.dirs.count(p) || is_root(p)) return Kind::directory;
  if (s.files.count(p) || s.sizes.count(p)) return Kind::regular;
  if (s.broken.count(p) || s.links.count(p)) return Kind::link;
  return std::nullopt;
}

}  // namespace

SystemError list_directory(Dir at, std::string_view path, EachEntry each, void* context) {
  std::map<std::string, Kind> entries;
  {
    const auto lock = one_at_a_time();
    auto& s = state();
    const auto p = resolve(at, path, "list");
    if (!p) return {bad_handle};
    const auto k = kind_at(*p);
    if (!k) return {no_entry};
    if (*k != Kind::directory) return {not_a_dir};
    const auto add = [&](const std::string& e) {
      if (parent_of(e) == *p && !is_root(e))
        entries[e.substr(p->empty() ? 0 : p->size() + 1)] = *kind_at(e);
    };
    for (const auto& d : s.dirs) add(d);
    for (const auto& f : s.files) add(f);
    for (const auto& [f, size] : s.sizes) add(f);
    for (const auto& [l, e] : s.broken) add(l);
    for (const auto& l : s.links) add(l);
  }
  for (const auto& [name, kind] : entries) each(context, name, kind);
  return {};
}

Status status(Dir at, std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto p = resolve(at, path, "status");
  if (!p) return {{bad_handle}};
  if (const auto [e, missing] = ancestors(*p); e) return {{e}};
  const auto k = kind_at(*p);
  if (!k) return {{no_entry}};
  const auto size = s.sizes.find(*p);
  return {{}, *k, size != s.sizes.end() ? size->second : 0};
}

SystemError read_file(Dir at, std::string_view path, std::string& buffer, EachChunk chunk,
                      void* context) {
  std::string content;
  {
    const auto lock = one_at_a_time();
    auto& s = state();
    const auto p = resolve(at, path, "read");
    if (!p) return {bad_handle};
    const auto size = s.sizes.find(*p);
    if (size == s.sizes.end()) return {no_entry};
    if (const auto c = s.contents.find(*p); c != s.contents.end())
      content = c->second;
    else
      content.assign(static_cast<std::size_t>(size->second), '?');  // never written with data
  }
  for (std::size_t at_byte = 0; at_byte < content.size(); at_byte += buffer.size()) {
    const std::size_t n = std::min(buffer.size(), content.size() - at_byte);
    content.copy(buffer.data(), n, at_byte);
    if (!chunk(context, std::string_view(buffer.data(), n))) break;
  }
  return {};
}

Removed remove_file(Dir at, std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto p = resolve(at, path, "unlink");
  if (!p) return {{bad_handle}};
  if (const auto r = s.refuse.find(*p); r != s.refuse.end()) return {{r->second}};
  const auto k = kind_at(*p);
  if (!k) return {{}, true};
  if (*k == Kind::directory) return {{is_a_dir}};
  s.files.erase(*p);
  s.sizes.erase(*p);
  s.contents.erase(*p);
  s.broken.erase(*p);
  s.links.erase(*p);
  return {};
}

Removed remove_directory(Dir at, std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto p = resolve(at, path, "rmdir");
  if (!p) return {{bad_handle}};
  const auto k = kind_at(*p);
  if (!k) return {{}, true};
  if (*k != Kind::directory) return {{not_a_dir}};
  const auto inside = [&](const std::string& e) { return parent_of(e) == *p; };
  const bool holds =
      std::any_of(s.dirs.begin(), s.dirs.end(), inside) ||
      std::any_of(s.files.begin(), s.files.end(), inside) ||
      std::any_of(s.sizes.begin(), s.sizes.end(), [&](const auto& f) { return inside(f.first); }) ||
      std::any_of(s.broken.begin(), s.broken.end(),
                  [&](const auto& l) { return inside(l.first); }) ||
      std::any_of(s.links.begin(), s.links.end(), inside);
  if (holds) return {{not_empty}};
  if (const auto r = s.refuse.find(*p); r != s.refuse.end()) return {{r->second}};
  s.dirs.erase(*p);
  return {};
}

std::optional<FileSystemKind> file_system_kind(std::string_view) {
  return FileSystemKind{"fake", 4096};
}

Limits limits() { return state().limits; }

bool lead_byte(unsigned char c) { return state().gbk && c >= 0x81 && c <= 0xFE; }

PathRoom path_room(std::string_view root) { return {root.size(), state().path_limit}; }

Presence presence(std::string_view path) {
  const auto& s = state();
  const std::string p = normal(path);
  return s.dirs.count(p) || s.files.count(p) || is_root(p) ? Presence::present : Presence::absent;
}

Probe probe(std::string_view path) {
  const auto& s = state();
  const std::string p = normal(path);
  if (s.dirs.count(p) || is_root(p)) {
    if (s.read_only.count(p)) return {Probe::directory, false, {denied}};
    return {Probe::directory, true, {}};
  }
  if (s.files.count(p)) return {Probe::other, false, {not_a_dir}};
  if (const auto b = s.broken.find(p); b != s.broken.end())
    return {Probe::other, false, {b->second}};
  if (const auto [e, missing] = ancestors(p); e && !missing) return {Probe::other, false, {e}};
  return {};
}

std::optional<Capacity> capacity(std::string_view path) {
  const auto& s = state();
  const std::string p = normal(path);
  if (!s.dirs.count(p) && !is_root(p)) return std::nullopt;
  return s.capacity;
}

Encoding text_encoding() { return state().gbk ? Encoding::gbk : Encoding::utf8; }

}  // namespace fsys
