#include "descent.h"

#include <algorithm>
#include <optional>

Descent::Descent(const std::string& path, const std::vector<std::size_t>& ends, fsys::Dir root,
                 std::size_t root_end)
    : path_(path), ends_(ends), limits_(fsys::limits()) {
  anchors_.push_back({root_end, root, true, {}});
}

SystemError Descent::shorten(std::size_t end) {
  while (end - anchors_.back().at > limits_.relative_path) {
    const std::size_t at = anchors_.back().at;
    const auto first = std::upper_bound(ends_.begin(), ends_.end(), at);
    // The shallowest directory that leaves a short path, so that one open serves many.
    std::size_t pick = 0;
    for (auto it = first; it != ends_.end() && *it < end; ++it) {
      pick = *it;
      if (end - *it <= limits_.relative_path / 2) break;
    }
    if (pick == 0) return {};  // one name from here: nothing on the way to open
    if (pick - at > limits_.call_path) {
      // Too far for one call: the farthest directory that one call reaches; a single name
      // longer than a call takes is left for the system to refuse.
      std::size_t hop = *first;
      for (auto it = first; it != ends_.end() && *it < end && *it - at <= limits_.call_path; ++it)
        hop = *it;
      pick = hop;
    }
    if (const fsys::Opened o = push(pick, fsys::Use::anchor); o.error) return o.error;
  }
  return {};
}

fsys::Opened Descent::enter(std::size_t end, fsys::Use use) { return push(end, use); }

fsys::Opened Descent::push(std::size_t end, fsys::Use use) {
  // Room for one more, never by closing the one opened from.
  keep_few(limits_.open_directories - 1);
  const Anchor& from = anchors_.back();
  const fsys::Opened o = fsys::open_below(from.dir, between(from.at, end), use);
  if (o.error) return o;
  anchors_.push_back({end, o.dir, true, {}});
  keep_few(limits_.open_directories);
  return o;
}

// Closes the shallowest open anchors (never the root's, never the deepest) until at most `most`
// are open besides the root's, noting what each is for the climb back.
void Descent::keep_few(std::size_t most) {
  while (anchors_.size() - first_open_ > most && first_open_ + 1 < anchors_.size()) {
    Anchor& a = anchors_[first_open_++];
    a.identity = fsys::identify(a.dir);
    fsys::close_directory(a.dir);
    a.open = false;
  }
}

Descent::Left Descent::leave(std::size_t keep) {
  // The shallowest open anchor taken off: where a climb back starts.
  std::optional<Anchor> below;
  while (anchors_.size() > 1 && anchors_.back().at > keep) {
    const Anchor a = anchors_.back();
    anchors_.pop_back();
    if (!a.open) continue;
    if (below) fsys::close_directory(below->dir);
    below = a;
  }
  first_open_ = std::min(first_open_, anchors_.size());
  Left left;
  Anchor& top = anchors_.back();
  if (!top.open) {
    if (!below) return {{}, true};  // nothing to climb from: lost already
    // The names between them are the walk's own, each followed by one separator.
    const auto levels = static_cast<std::size_t>(
        std::count_if(path_.begin() + static_cast<std::ptrdiff_t>(top.at),
                      path_.begin() + static_cast<std::ptrdiff_t>(below->at),
                      [](char c) { return c == '/' || c == '\\'; }));
    const fsys::Opened up = fsys::open_above(below->dir, levels);
    if (up.error) {
      left.error = up.error;
    } else if (!fsys::identify(up.dir).same(top.identity)) {
      fsys::close_directory(up.dir);
      left.moved = true;
    } else {
      top.dir = up.dir;
      top.open = true;
      first_open_ = anchors_.size() - 1;
    }
  }
  if (below) fsys::close_directory(below->dir);
  return left;
}

void Descent::close_all() {
  for (std::size_t i = 1; i < anchors_.size(); ++i)
    if (anchors_[i].open) fsys::close_directory(anchors_[i].dir);
  anchors_.resize(1);
  first_open_ = 1;
}
