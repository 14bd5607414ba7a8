#include "anchors.h"

#include <algorithm>

Anchors::Anchors(const std::string& path, const std::vector<std::size_t>& ends,
                 std::size_t root_dir)
    : path_(path), ends_(ends), root_dir_(root_dir), limits_(fsys::limits()) {
  anchors_.push_back({0, fsys::current_directory(), true});
}

// Makes path_[0, end) relative to the anchor: one call when the parent exists; otherwise up to
// the first ancestor that exists (or can't be made: its reason is the reason), then down.
fsys::Made Anchors::make_here(std::size_t end) {
  const Anchor& a = top();
  const fsys::Made first = fsys::make_directory(a.dir, between(a.at, end));
  if (!first.error || !first.parent_missing) return first;
  std::vector<std::size_t> missing{end};
  for (;;) {
    const std::size_t parent = end_before(missing.back());
    if (parent <= a.at) return {first.error};  // the anchor itself has gone
    const fsys::Made m = fsys::make_directory(a.dir, between(a.at, parent));
    if (!m.error) break;
    if (!m.parent_missing) return {m.error};
    missing.push_back(parent);
  }
  fsys::Made last;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if ((last = fsys::make_directory(a.dir, between(a.at, *it))).error) return {last.error};
  return last;
}

// The end of the directory above path_[0, end) on the current path; 0 when there is none.
std::size_t Anchors::end_before(std::size_t end) const {
  const auto it = std::lower_bound(ends_.begin(), ends_.end(), end);
  return it == ends_.begin() ? 0 : *(it - 1);
}

// Makes the anchor one from which path_[0, end) is a short path.
SystemError Anchors::place(std::size_t end) {
  if (const SystemError e = reopen()) return e;
  while (end - top().at > limits_.relative_path) {
    const std::size_t b = choose(end);
    if (b == 0) break;
    if (const SystemError e = push_anchor(b)) return e;
  }
  return {};
}

// The next anchor for reaching path_[0, end), or 0 when there is none.
std::size_t Anchors::choose(std::size_t end) const {
  const std::size_t at = top().at;
  const std::size_t keep = limits_.relative_path / 2;
  std::size_t pick = 0;
  for (auto it = std::upper_bound(ends_.begin(), ends_.end(), at); it != ends_.end() && *it < end;
       ++it) {
    if (*it < root_dir_) continue;
    pick = *it;
    if (end - *it <= keep) break;
  }
  if (pick == 0 && end - at <= limits_.call_path) return 0;
  if (pick != 0 && pick - at <= limits_.call_path) return pick;
  // Too far for one call: the farthest directory one call reaches, inside the root.
  std::size_t hop = 0;
  for (auto it = std::upper_bound(ends_.begin(), ends_.end(), at);
       it != ends_.end() && *it < end && *it - at <= limits_.call_path; ++it)
    hop = *it;
  if (hop == 0) {  // a single name longer than a call takes: let the system say so
    const auto it = std::upper_bound(ends_.begin(), ends_.end(), at);
    hop = it != ends_.end() && *it < end ? *it : 0;
  }
  return hop;
}

// Opens path_[0, b) relative to the anchor, making it first when it is missing, and makes it
// the anchor.
SystemError Anchors::push_anchor(std::size_t b) {
  const std::size_t from = anchors_.size() - 1;
  const auto open = [&] {
    keep_open(from, limits_.open_directories - 1);
    return fsys::open_directory(anchors_[from].dir, between(anchors_[from].at, b));
  };
  fsys::Opened o = open();
  if (o.error && o.missing) {
    if (const SystemError e = make_here(b).error) return e;
    o = open();
  }
  if (o.error) return o.error;
  anchors_.push_back({b, o.dir, true});
  keep_open(from + 1, limits_.open_directories);
  return {};
}

// Opens the anchors again after the walk came back up to ones closed to keep few open: each
// from the one before, as it was first opened. (The top is closed only when all but the
// current directory are.)
SystemError Anchors::reopen() {
  if (top().open) return {};
  first_open_ = 1;
  for (std::size_t j = 1; j < anchors_.size(); ++j) {
    keep_open(j - 1, limits_.open_directories - 1);
    const Anchor& from = anchors_[j - 1];
    const fsys::Opened o = fsys::open_directory(from.dir, between(from.at, anchors_[j].at));
    if (o.error) {
      for (std::size_t k = first_open_; k < j; ++k) close(k);
      first_open_ = anchors_.size();
      return o.error;
    }
    anchors_[j].dir = o.dir;
    anchors_[j].open = true;
  }
  keep_open(anchors_.size() - 1, limits_.open_directories);
  return {};
}

// Open anchors are the first and a run up to `last`, [first_open_, last]: closes the
// shallowest of the run until at most `most` stay open, never `last`, which the next open
// starts from. (So with a limit of one, two are open for a moment.)
void Anchors::keep_open(std::size_t last, std::size_t most) {
  while (last + 1 - first_open_ > most && first_open_ < last) close(first_open_++);
}

void Anchors::close(std::size_t k) {
  fsys::close_directory(anchors_[k].dir);
  anchors_[k].open = false;
}

// Closes the anchors deeper than path_[0, keep).
void Anchors::release(std::size_t keep) {
  while (anchors_.size() > 1 && anchors_.back().at > keep) {
    if (anchors_.back().open) fsys::close_directory(anchors_.back().dir);
    anchors_.pop_back();
  }
  first_open_ = std::min(first_open_, anchors_.size());
}
