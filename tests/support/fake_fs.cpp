/*
 * Implements the fsys calls on one in-memory State, so that a walk can run and be inspected
 * without touching a disk. Entries are keyed by normalised path text. A call given a directory
 * handle turns it into a path and logs itself, reach() then resolves the given path component by
 * component under that call's rule for links, and at_path() tells what stands there. A single
 * mutex guards the calls that read or change the tree. Tests fill in State before a run and read
 * its logs afterwards; state() itself takes no lock.
 */
#include "tests/support/fake_fs.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/internal/results_files.h"
#include "base/internal/spawn.h"
#include "base/internal/system_facts.h"

namespace fake_fs {

// Built on first use. The reference stays good across reset(), which assigns into the same object.
State& state() {
  static State s;
  return s;
}

// Drops open handles, ids, logs and settings together. It takes no lock, so no other thread may be
// inside a call.
void reset() { state() = State{}; }

namespace {

// Calls `each` with every byte of `path` and whether it separates names: '/' and '\\', but
// never the second byte of a two-byte GBK character, as the Windows file API reads them.
template <class Each>
void for_each_name_byte(std::string_view path, Each each) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // The second byte of a GBK pair can be 0x5C, the code of '\\': the pair 0x81 0x5C is one
    // character and must not split a name. A lead byte at the very end has no partner and falls
    // through as a plain byte.
    if (state().gbk && c >= 0x81 && c <= 0xFE && i + 1 < path.size()) {
      each(path[i], false);
      each(path[++i], false);
      continue;
    }
    each(path[i], path[i] == '/' || path[i] == '\\');
  }
}

}  // namespace

// Works on the text alone and never looks at links, unlike reach(), where ".." leaves the
// directory actually reached.
std::string normal(std::string_view path) {
  std::vector<std::string> parts;
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      // At the top there is nothing to drop, so "../a" gives "a" and "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for_each_name_byte(path, [&](char c, bool separator) {
    if (separator)
      flush();
    else
      part += c;
  });
  // The last name has no separator after it and would be lost without this.
  flush();
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// Failed attempts count too, since a call is logged before its path is checked.
std::size_t mkdir_calls() {
  const auto& c = state().calls;
  return static_cast<std::size_t>(std::count_if(
      c.begin(), c.end(), [](const std::string& s) { return s.rfind("mkdir ", 0) == 0; }));
}

namespace {

// Both roots exist without being listed in State::dirs, so checks of a parent must ask here as
// well.
bool is_root(const std::string& p) { return p.empty() || p == "/"; }

// "a/b" gives "a", "a" gives "", "/a" gives "/". Either root is its own parent, so climbing too
// far stops there.
std::string parent_of(const std::string& p) {
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// ".." is taken from the path reached so far: once a link has led to "x/y", it gives "x", not the
// directory that holds the link.
std::string join(const std::string& base, const std::string& name) {
  if (name == "..") return parent_of(base);
  if (base.empty()) return name;
  return base == "/" ? "/" + name : base + "/" + name;
}

// What stands at the normalised path `p` itself, never followed.
enum class At { nothing, directory, file, link, broken };
// The order decides when a path is in several collections: a directory hides a file, and a file
// hides a link.
At at_path(const std::string& p) {
  const auto& s = state();
  if (s.dirs.count(p) || is_root(p)) return At::directory;
  if (s.files.count(p) || s.sizes.count(p)) return At::file;
  if (s.links.count(p)) return At::link;
  if (s.broken.count(p)) return At::broken;
  return At::nothing;
}

// The number is given on first asking and then kept, so repeated openings of one directory compare
// equal.
std::uint64_t id_of(const std::string& p) {
  auto& s = state();
  const auto it = s.ids.find(p);
  if (it != s.ids.end()) return it->second;
  return s.ids[p] = s.next_id++;
}

// Which links a call follows: none at all (open_below, make_file), those before the last
// component (as every path call does), or the last one too (open_directory, a look through).
enum class Follow { none, inner, all };

// An error of 0 means only that the way there could be walked; the last component may still be
// absent, which callers check with at_path().
struct Reached {
  std::string path;  // normalised, links followed
  int error = 0;
  bool missing = false;  // a component is missing
  bool other = false;    // a link or a file where a directory had to be
};

// `path` from the directory `base`, one component at a time.
Reached reach(const std::string& base, std::string_view path, Follow follow) {
  auto& s = state();
  std::vector<std::string> parts;
  std::string part;
  const auto flush = [&] {
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  for_each_name_byte(path, [&](char c, bool separator) {
    if (separator)
      flush();
    else
      part += c;
  });
  flush();
  // A leading separator makes the path absolute and discards `base`; an empty path yields `base`
  // itself.
  std::string here = !path.empty() && (path[0] == '/' || path[0] == '\\') ? "/" : base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string next = join(here, parts[i]);
    const bool last = i + 1 == parts.size();
    // A link may lead to another link, so each target is looked at again before moving on.
    for (int hops = 0;; ++hops) {
      const At a = at_path(next);
      const bool through = !last || follow == Follow::all;
      if ((a == At::link || a == At::broken) && through) {
        // With Follow::none this catches links before the last component. One at the end is
        // returned unfollowed, for the caller to refuse.
        if (follow == Follow::none) return {next, not_a_dir, false, true};
        if (a == At::broken) return {next, s.broken[next], s.broken[next] == no_entry};
        // The count starts anew for each component: hops 0 to 8 follow nine links, and a tenth is
        // reported as a loop.
        if (hops > 8) return {next, link_loop};
        s.followed.push_back(next);
        // The stored target is a full normalised path, so it replaces `next` and is not joined to
        // the link's directory.
        next = s.links[next];
        continue;
      }
      // Only a gap before the end is an error here. A missing last component must pass, or nothing
      // new could be made.
      if (!last && a == At::nothing) return {next, no_entry, true};
      if (!last && a == At::file) return {next, not_a_dir, false, true};
      break;
    }
    here = next;
  }
  return {here};
}

// The directory of handle `at` (the current one for 0), after logging the call; nothing (and a
// misuse noted) for a handle that is not open.
std::optional<std::string> handle(fsys::Dir at, std::string_view path, const char* call) {
  auto& s = state();
  // Logged before the handle is checked, so that calls on a bad handle show up in the log too.
  s.calls.push_back(std::string(call) + " " + std::to_string(at) + " " + std::string(path));
  s.longest_call = std::max(s.longest_call, path.size());
  if (at == 0) return std::string();
  const auto it = s.open.find(at);
  if (it == s.open.end()) {
    s.misuse.push_back(std::string(call) + " on handle " + std::to_string(at) + " not open");
    return std::nullopt;
  }
  return it->second.first;
}

// Keeps the directory's id as it is now, so identify() still reports what was opened after a test
// swaps the id. Numbers count upwards and are not handed out again before a reset, which lets a
// closed handle be told from a newer one.
fsys::Dir new_handle(const std::string& p) {
  auto& s = state();
  const fsys::Dir h = s.next_handle++;
  s.open[h] = {p, id_of(p)};
  s.most_open = std::max(s.most_open, s.open.size());
  return h;
}

}  // namespace

}  // namespace fake_fs

namespace fsys {

using namespace fake_fs;

namespace {

// The call's made-up latency, outside the fake's lock (as a network round trip would be): walks
// on several threads overlap it.
void wait_us(unsigned delay) {
  if (delay == 0) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
  std::this_thread::sleep_for(std::chrono::microseconds(delay));
  // Where sleeps count whole milliseconds (mingw's, under wine), a shorter one wakes at once:
  // sleep on in whole ones, so that the latency is really there.
  while (std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Must run before one_at_a_time(): slept under the lock, the delay would put the walks in a queue.
void round_trip() { wait_us(state().delay_us); }

// Walks on several threads (--jobs) call in at once: one call at a time.
std::unique_lock<std::mutex> one_at_a_time() {
  // The mutex is not recursive, so code holding the returned lock must not call another function
  // that takes it. The busy time is spent with the lock held: at 1000 microseconds, four threads
  // calling at once need at least 4 ms between them.
  static std::mutex m;
  std::unique_lock lock(m);
  wait_us(state().busy_us);
  return lock;
}

}  // namespace

Dir current_directory() { return 0; }

// Makes the last component only; a missing parent is reported as missing. What already stands
// there is answered before State::refuse is consulted, so a refusal affects new directories alone.
Made make_directory(Dir at, std::string_view path, bool look) {
  round_trip();
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, path, "mkdir");
  if (!base) return {{bad_handle}, false};
  if (path.size() > s.limits.call_path) return {{name_too_long}, false};
  // The last component stays unfollowed, because a link standing there blocks the name whatever it
  // leads to.
  const Reached r = reach(*base, path, Follow::inner);
  if (r.error) return {{r.error}, r.missing};
  switch (at_path(r.path)) {
    case At::directory:
      return {{}, false, true};
    case At::nothing:
      break;
    default: {
      // Without `look`, a file or link counts as already there, unexamined. With it, the path is
      // resolved again through the last link and must end at a directory.
      if (!look) return {{}, false, true};
      const Reached through = reach(*base, path, Follow::all);
      if (through.error) return {{through.error}, false};
      if (at_path(through.path) != At::directory) return {{not_a_dir}, false};
      return {{}, false, true};
    }
  }
  if (const auto f = s.refuse.find(r.path); f != s.refuse.end()) return {{f->second}, false};
  s.dirs.insert(r.path);
  // Overwrites any earlier number, so a directory made again at the same path has a new identity.
  s.ids[r.path] = s.next_id++;
  s.makers[parent_of(r.path)].insert(std::this_thread::get_id());
  return {};
}

namespace {

// Shared by both ways of opening, which differ only in `follow` and the logged word. The refusal
// is looked up by the path after links, not by the one given.
Opened open_at(Dir at, std::string_view path, Follow follow, const char* call) {
  round_trip();
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, path, call);
  if (!base) return {{bad_handle}};
  if (path.size() > s.limits.call_path) return {{name_too_long}};
  const Reached r = reach(*base, path, follow);
  if (r.error) return {{r.error}, r.missing, 0, r.other};
  if (const auto f = s.refuse_open.find(r.path); f != s.refuse_open.end()) return {{f->second}};
  switch (at_path(r.path)) {
    case At::directory:
      return {{}, false, new_handle(r.path)};
    case At::nothing:
      return {{no_entry}, true};
    // A file, or a link that Follow::none left in place; the last member marks it as something in
    // the way.
    default:
      return {{not_a_dir}, false, 0, true};
  }
}

}  // namespace

// Goes through links at any component, the last included.
Opened open_directory(Dir at, std::string_view path, Use) {
  return open_at(at, path, Follow::all, "open");
}

// Refuses a link at any component, the last included, even one that leads to a directory.
Opened open_below(Dir at, std::string_view path, Use) {
  return open_at(at, path, Follow::none, "below");
}

// Closing an unknown handle changes nothing but leaves a note in State::misuse for the test to
// find. Handle 0 is never in the table, so closing it is noted too.
void close_directory(Dir dir) {
  const auto lock = one_at_a_time();
  auto& s = state();
  s.calls.push_back("close " + std::to_string(dir));
  if (s.open.erase(dir) == 0) s.misuse.push_back("close of handle " + std::to_string(dir));
}

// Handle 0 is not in the table and counts as misuse here, unlike in handle(). The 1 is the same
// for each directory, so only the id tells them apart.
Identity identify(Dir dir) {
  const auto lock = one_at_a_time();
  const auto it = state().open.find(dir);
  state().calls.push_back("identify " + std::to_string(dir));
  if (it == state().open.end()) {
    state().misuse.push_back("identify on handle " + std::to_string(dir) + " not open");
    return {{bad_handle}};
  }
  return {{}, 1, it->second.second};
}

// Climbs the stored path, in which links were already resolved at opening: two levels up from
// "a/b" is the current directory, and further levels stay there.
Opened open_above(Dir dir, std::size_t levels) {
  const auto lock = one_at_a_time();
  const auto base = handle(dir, std::to_string(levels), "up");
  if (!base) return {{bad_handle}};
  std::string p = *base;
  for (std::size_t i = 0; i < levels; ++i) p = parent_of(p);
  if (at_path(p) != At::directory) return {{no_entry}, true};
  return {{}, false, new_handle(p)};
}

Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, path, "file");
  if (!base) return {{bad_handle}};
  if (path.size() > s.limits.call_path) return {{name_too_long}};
  // No link is followed, so data is never written through one; a link at the end itself gives
  // `exists` below.
  const Reached r = reach(*base, path, Follow::none);
  if (r.error) return {{r.error}};
  const std::string& p = r.path;
  switch (at_path(p)) {
    case At::directory:
      return {{not_a_dir}};
    case At::link:
    case At::broken:
      return {{exists}};
    default:
      break;
  }
  if (const auto f = s.refuse.find(p); f != s.refuse.end()) return {{f->second}};
  // A file that already has the wanted size is left alone, and no bytes are added to
  // State::written.
  if (const auto f = s.sizes.find(p); f != s.sizes.end() && f->second == size) return {{}, true};
  if (size != 0 && data.empty()) s.misuse.push_back("no data to write " + p);
  s.sizes[p] = size;
  if (sparse) {
    s.sparse.insert(p);
  } else {
    // Written chunk by chunk, as a system would, asking between them whether to stop; the
    // bytes themselves kept for small files, for reading back.
    const std::uint64_t chunk = std::max<std::uint64_t>(data.size(), 1);
    // Up to and including 16 MiB.
    const bool keep = size <= (std::uint64_t{16} << 20) && !data.empty();
    std::string& content = s.contents[p];
    content.clear();
    for (std::uint64_t left = size; left != 0;) {
      const std::uint64_t n = std::min(left, chunk);
      if (keep) content.append(data.substr(0, static_cast<std::size_t>(n)));
      s.written += n;
      left -= n;
      // Not asked after the last chunk, when the file is complete. Size 10 with 4 bytes of data
      // goes as 4, 4 and 2, with two questions; a stop at the first leaves a recorded size of 4.
      if (left != 0 && stop()) {
        s.sizes[p] = size - left;
        return {{}, false, true};
      }
    }
  }
  return {};
}

namespace {

// Callers rule out At::nothing first, since it would come out as a link.
Kind kind_of(At a) {
  switch (a) {
    case At::directory:
      return Kind::directory;
    case At::file:
      return Kind::regular;
    default:
      return Kind::link;
  }
}

}  // namespace

SystemError list_directory(Dir dir, EachEntry each, void* context) {
  round_trip();
  // The map sorts the names and lists a path once even if it is in both `files` and `sizes`.
  std::map<std::string, Kind> entries;
  {
    // The lock covers only the gathering. The callback runs after its release and may therefore
    // make calls of its own without a deadlock.
    const auto lock = one_at_a_time();
    auto& s = state();
    const auto p = handle(dir, "", "list");
    if (!p) return {bad_handle};
    if (at_path(*p) != At::directory) return {no_entry};
    const auto add = [&](const std::string& e) {
      // A root is its own parent and would otherwise be listed inside itself.
      if (parent_of(e) == *p && !is_root(e))
        entries[e.substr(p->empty() ? 0 : p->size() + 1)] = kind_of(at_path(e));
    };
    for (const auto& d : s.dirs) add(d);
    for (const auto& f : s.files) add(f);
    for (const auto& [f, size] : s.sizes) add(f);
    for (const auto& [l, e] : s.broken) add(l);
    for (const auto& [l, to] : s.links) add(l);
  }
  // A callback that returns false ends the listing early, which is still a success.
  for (const auto& [name, kind] : entries)
    if (!each(context, name, kind)) break;
  return {};
}

Status status(Dir at, std::string_view path) {
  round_trip();
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, path, "status");
  if (!base) return {{bad_handle}};
  if (path.size() > s.limits.call_path) return {{name_too_long}};
  // A link at the end is reported as a link, not as its target. Entries without a recorded size,
  // such as directories, give 0.
  const Reached r = reach(*base, path, Follow::inner);
  if (r.error) return {{r.error}};
  const At a = at_path(r.path);
  if (a == At::nothing) return {{no_entry}};
  const auto size = s.sizes.find(r.path);
  return {{}, kind_of(a), size != s.sizes.end() ? size->second : 0};
}

SystemError read_file(Dir at, std::string_view path, std::string& buffer, EachChunk chunk,
                      void* context) {
  std::string content;
  {
    // The content is copied under the lock and handed out after it, so the callback may call in
    // again.
    const auto lock = one_at_a_time();
    auto& s = state();
    const auto base = handle(at, path, "read");
    if (!base) return {bad_handle};
    const Reached r = reach(*base, path, Follow::inner);
    if (r.error) return {r.error};
    if (at_path(r.path) == At::link) return {link_loop};  // opened without following
    const auto size = s.sizes.find(r.path);
    // Entries known only from State::files have no size and can't be read.
    if (size == s.sizes.end()) return {no_entry};
    if (const auto c = s.contents.find(r.path); c != s.contents.end())
      content = c->second;
    else
      content.assign(static_cast<std::size_t>(size->second), '?');  // never written with data
  }
  // The caller's buffer sets the chunk size and must not be empty, or the position would never
  // advance. Ten bytes through a buffer of 4 arrive as 4, 4 and 2.
  for (std::size_t at_byte = 0; at_byte < content.size(); at_byte += buffer.size()) {
    const std::size_t n = std::min(buffer.size(), content.size() - at_byte);
    content.copy(buffer.data(), n, at_byte);
    if (!chunk(context, std::string_view(buffer.data(), n))) break;
  }
  return {};
}

Removed remove_file(Dir at, std::string_view path) {
  round_trip();
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, path, "unlink");
  if (!base) return {{bad_handle}};
  // Stops at a link in the last place, so the link is removed and its target stays.
  const Reached r = reach(*base, path, Follow::inner);
  if (r.error) return {{r.error}, r.missing};
  const std::string& p = r.path;
  // Comes before the look at the path, so a refused path fails even when nothing stands there.
  if (const auto f = s.refuse.find(p); f != s.refuse.end()) return {{f->second}};
  switch (at_path(p)) {
    case At::nothing:
      // Nothing to remove is no error, only flagged as missing.
      return {{}, true};
    case At::directory:
      return {{is_a_dir}};
    default:
      break;
  }
  // One file can be in several collections, a written one in both `sizes` and `contents`; left in
  // one, it would still be found.
  s.files.erase(p);
  s.sizes.erase(p);
  s.contents.erase(p);
  s.broken.erase(p);
  s.links.erase(p);
  return {};
}

Renamed rename_entry(Dir at, std::string_view from, std::string_view to) {
  round_trip();
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, std::string(from) + " " + std::string(to), "rename");
  if (!base) return {{bad_handle}};
  const Reached f = reach(*base, from, Follow::inner), t = reach(*base, to, Follow::inner);
  if (f.error) return {{f.error}, f.missing};
  if (at_path(f.path) == At::nothing) return {{no_entry}, true};
  // An existing target is never replaced.
  if (at_path(t.path) != At::nothing) return {{exists}, false, true};
  // Moves the entry and everything below it.
  const auto moved = [&](const std::string& p) -> std::optional<std::string> {
    if (p == f.path) return t.path;
    // The added slash keeps siblings out: moving "a/b" to "c" turns "a/b/x" into "c/x" but leaves
    // "a/bc" alone.
    if (p.rfind(f.path + "/", 0) == 0) return t.path + p.substr(f.path.size());
    return std::nullopt;
  };
  const auto move_set = [&](std::set<std::string>& set) {
    std::set<std::string> out;
    for (const auto& p : set) out.insert(moved(p).value_or(p));
    set = std::move(out);
  };
  // Only the keys are rewritten. The targets stored in `links` stay as they were.
  const auto move_map = [&](auto& map) {
    std::remove_reference_t<decltype(map)> out;
    for (auto& [p, v] : map) out[moved(p).value_or(p)] = v;
    map = std::move(out);
  };
  move_set(s.dirs);
  move_set(s.files);
  move_set(s.sparse);
  move_map(s.sizes);
  move_map(s.contents);
  move_map(s.broken);
  move_map(s.links);
  // The ids move along, so a renamed directory is still recognised as the same one.
  move_map(s.ids);
  return {};
}

Removed remove_directory(Dir at, std::string_view path) {
  round_trip();
  const auto lock = one_at_a_time();
  auto& s = state();
  const auto base = handle(at, path, "rmdir");
  if (!base) return {{bad_handle}};
  const Reached r = reach(*base, path, Follow::inner);
  if (r.error) return {{r.error}, r.missing};
  const std::string& p = r.path;
  switch (at_path(p)) {
    case At::nothing:
      return {{}, true};
    case At::directory:
      break;
    default:
      return {{not_a_dir}};
  }
  // Direct children are enough to tell that a directory is not empty.
  const auto inside = [&](const std::string& e) { return parent_of(e) == p; };
  const bool holds =
      std::any_of(s.dirs.begin(), s.dirs.end(), inside) ||
      std::any_of(s.files.begin(), s.files.end(), inside) ||
      std::any_of(s.sizes.begin(), s.sizes.end(), [&](const auto& f) { return inside(f.first); }) ||
      std::any_of(s.broken.begin(), s.broken.end(),
                  [&](const auto& l) { return inside(l.first); }) ||
      std::any_of(s.links.begin(), s.links.end(), [&](const auto& l) { return inside(l.first); });
  // Checked before the refusal, so a directory that holds something reports not_empty even if its
  // removal is refused.
  if (holds) return {{not_empty}};
  if (const auto f = s.refuse.find(p); f != s.refuse.end()) return {{f->second}};
  s.dirs.erase(p);
  s.ids.erase(p);
  return {};
}

// The new text grows in State::results under the path with ".new" added, and the old text stays
// until commit_replacement(). The number in `file` comes from the handle counter but is not
// entered in State::open, so it does not count as an open directory.
Replacement begin_replacement(std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const std::string p = normal(path);
  if (s.dirs.count(p)) return {{is_a_dir}, true, -1, {}, {}};
  if (!s.dirs.count(parent_of(p)) && !is_root(parent_of(p))) return {{no_entry}, false, -1, {}, {}};
  Replacement r;
  r.file = static_cast<std::intptr_t>(s.next_handle++);
  r.temporary = p + ".new";
  s.results[r.temporary].clear();
  return r;
}

SystemError write_replacement(const Replacement& r, std::string_view bytes) {
  const auto lock = one_at_a_time();
  state().results[r.temporary] += bytes;
  return {};
}

// `path` has to be the one given at the beginning for the text to land where it was checked. The
// -1 marks the replacement as finished.
SystemError commit_replacement(Replacement& r, std::string_view path) {
  const auto lock = one_at_a_time();
  auto& s = state();
  s.results[normal(path)] = s.results[r.temporary];
  s.results.erase(r.temporary);
  r.file = -1;
  return {};
}

// Drops the unfinished text only; an earlier result at the path is untouched.
void abandon_replacement(Replacement& r) {
  const auto lock = one_at_a_time();
  state().results.erase(r.temporary);
  r.file = -1;
}

Appending begin_appending(std::string_view path, bool empty_first, std::string_view head) {
  const auto lock = one_at_a_time();
  auto& s = state();
  const std::string p = normal(path);
  if (s.dirs.count(p)) return {{is_a_dir}, true, -1, true, {}};
  if (!s.dirs.count(parent_of(p)) && !is_root(parent_of(p)))
    return {{no_entry}, false, -1, true, {}};
  if (empty_first) s.results[p].clear();
  std::string& text = s.results[p];
  // Taken before the head goes in, as the returned values describe the text found, not the text
  // left behind.
  const bool empty = text.empty();
  // The head goes only into an empty text, so appending again does not repeat it.
  if (empty) text = head;
  // The same number is returned as `file` below, where the counter moves on; write_appending()
  // finds the path by it.
  s.appending[s.next_handle] = p;
  return {{},
          false,
          static_cast<std::intptr_t>(s.next_handle++),
          empty,
          empty ? std::string() : text.substr(0, text.find('\n'))};
}

// Needs an Appending that has not been ended, since end_appending() forgets which path its number
// stood for.
SystemError write_appending(const Appending& a, std::string_view bytes) {
  const auto lock = one_at_a_time();
  auto& s = state();
  s.results[s.appending[static_cast<Dir>(a.file)]] += bytes;
  return {};
}

SystemError end_appending(Appending& a) {
  const auto lock = one_at_a_time();
  state().appending.erase(static_cast<Dir>(a.file));
  a.file = -1;
  return {};
}

// Collected under the key "-", next to the files written.
SystemError write_standard_output(std::string_view bytes) {
  const auto lock = one_at_a_time();
  state().results["-"] += bytes;
  return {};
}

SystemError sync_file_system(std::string_view) { return {}; }
SystemError can_sync_file_system(std::string_view) { return {}; }

// Runs nothing: the command is logged with its environment as "command CMD NAME=VALUE", and the
// status is the one the test chose.
Ran run_shell_command(const std::string& command,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const CommandOptions&) {
  const auto lock = one_at_a_time();
  std::string call = "command " + command;
  for (const auto& [name, value] : environment) call += " " + name + "=" + value;
  state().calls.push_back(call);
  return {{}, state().command_status};
}
SystemError can_drop_caches() { return {denied}; }
SystemError drop_caches() { return {denied}; }

Cpu process_cpu() { return {}; }

// Byte i is i * 37 modulo 256: 0, 37, 74 and so on, with byte 7 at 259 - 256 = 3. Each call starts
// again from 0.
SystemError random_bytes(std::span<unsigned char> bytes) {
  // A test's runs need no secrets: the same bytes every time.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 37);
  return {};
}

std::optional<FileSystemKind> file_system_kind(std::string_view) {
  return FileSystemKind{"fake", 4096, "", ""};
}

Limits limits() { return state().limits; }

char separator() { return state().separator; }

std::string working_directory() { return "/work"; }

// The range must match for_each_name_byte(), or a walk and the fake would split the same path
// differently.
bool lead_byte(unsigned char c) { return state().gbk && c >= 0x81 && c <= 0xFE; }

PathRoom path_room(std::string_view root) { return {root.size(), state().path_limit}; }

// Links are followed, so a dangling one counts as absent. Other errors, such as a loop or a file
// in the middle, leave the answer unknown.
Presence presence(std::string_view path) {
  const auto lock = one_at_a_time();
  const Reached r = reach("", path, Follow::all);
  if (r.error) return r.missing ? Presence::absent : Presence::unknown;
  return at_path(r.path) == At::nothing ? Presence::absent : Presence::present;
}

Probe probe(std::string_view path) {
  const auto lock = one_at_a_time();
  const auto& s = state();
  const Reached r = reach("", path, Follow::all);
  if (r.error) {
    // Something above it missing (a dangling link among them): nothing there.
    if (r.missing && r.path != normal(path)) return {};
    return {Probe::other, false, {r.error}};
  }
  switch (at_path(r.path)) {
    case At::directory:
      // The directory is found, but marked as one where entries can't be made.
      if (s.read_only.count(r.path)) return {Probe::directory, false, {denied}};
      return {Probe::directory, true, {}};
    case At::nothing:
      return {};
    default:
      return {Probe::other, false, {not_a_dir}};
  }
}

// One figure serves the whole tree, given only for a path that leads to an existing directory.
std::optional<Capacity> capacity(std::string_view path) {
  const auto lock = one_at_a_time();
  const Reached r = reach("", path, Follow::all);
  if (r.error || at_path(r.path) != At::directory) return std::nullopt;
  return state().capacity;
}

std::optional<std::uint64_t> largest_file(std::string_view) { return state().largest_file; }

Encoding text_encoding() { return state().gbk ? Encoding::gbk : Encoding::utf8; }

}  // namespace fsys
