#include "app/tree.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "app/fs.h"
#include "app/progress.h"
#include "app/saturating.h"

std::int32_t n1 = 0;

namespace {

// N + N^2 + ... + N^levels, saturating at the 64-bit maximum.
std::uint64_t directories_below(std::int64_t levels, std::int64_t n) {
  if (levels <= 0 || n <= 0) return 0;
  const auto un = static_cast<std::uint64_t>(n);
  if (un == 1) return static_cast<std::uint64_t>(levels);
  std::uint64_t total = 0, level_size = 1;
  for (std::int64_t k = 0; k < levels; ++k) {
    if (level_size > max64 / un) return max64;
    level_size *= un;
    total = add_sat(total, level_size);
    if (total == max64) break;
  }
  return total;
}

// N^levels, saturating.
std::uint64_t leaves_below(std::int64_t levels, std::int64_t n) {
  if (levels <= 0) return 1;
  if (n <= 0) return 0;
  std::uint64_t total = 1;
  for (std::int64_t k = 0; k < levels && total != max64; ++k)
    total = times_sat(total, static_cast<std::uint64_t>(n));
  return total;
}

// Files are written from one buffer of this size at most, made once per walk.
constexpr std::uint64_t chunk = 1 << 20;

std::uint64_t digit_count(std::int64_t n) {
  std::uint64_t d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// What files are written from: real data that no file system takes for zeros to leave out, the
// same in every file; empty when nothing is written.
std::string file_data(const Plan& plan) {
  std::string data;
  if (plan.files > 0 && plan.file_size != 0 && !plan.sparse) {
    data.resize(static_cast<std::size_t>(std::min(plan.file_size, chunk)));
    std::uint32_t x = 2463534242u;
    for (char& c : data) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
  }
  return data;
}

// One walk: its path, the directories it has open, and where it stands.
//
// Paths are given to the system relative to the deepest open directory, the anchor, and the
// current directory is the first anchor. Wide trees never leave it. When the path from the
// anchor grows past the system's relative limit, the walk opens a directory on the way down and
// goes on from there, choosing the shallowest one that leaves a short path, so that one open
// serves as many directories as it can. Anchors go at the root's own directory or below it;
// inside the root only when one call can't take the whole root (then hop by hop).
class Walker {
 public:
  Walker(const Plan& plan, TreeSink& sink, std::string_view data)
      : plan_(plan), sink_(sink), limits_(tree_fs::limits()), path_(plan.root), data_(data) {
    ends_ = directory_ends(path_);
    root_dir_ = ends_.empty() ? 0 : ends_.back();
    anchors_.push_back({0, tree_fs::current_directory(), true});
  }
  ~Walker() { release(0); }
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  void run(std::span<const std::int64_t> prefix) {
    prefix_ = prefix;
    if (plan_.levels == 0) {
      const std::size_t end = path_.size();
      // The empty root is the current directory, there already.
      const tree_fs::Made m = end != 0 ? make(end) : tree_fs::Made{{}, false, true};
      if (m.error) {
        sink_.failed(path_, m.error, 1, files(), at());
        sink_.done(add_sat(1, files()));
        return;
      }
      sink_.dealt_with_directory(m.found);
      if (sink_.done(1)) make_files(end, end != 0 && (ends_.empty() || ends_.back() != end));
      return;
    }
    if (plan_.children <= 0) return;
    const auto levels = static_cast<std::size_t>(plan_.levels);
    if (prefix.size() >= levels) return;
    // The subtree's top directory, made before.
    for (const std::int64_t index : prefix) {
      append_name(index);
      ends_.push_back(path_.size());
    }
    const std::size_t base = prefix.size();
    // next[k]: the next index among the children at depth base + k + 1 (64 bits: it passes the
    // largest child count).
    std::vector<std::int64_t>& next = next_;
    next.assign(1, 1);
    while (!next.empty()) {
      const std::size_t depth = base + next.size();
      if (next.back() > plan_.children) {
        next.pop_back();
        if (!next.empty()) {
          ends_.pop_back();
          release(ends_.empty() ? 0 : ends_.back());
        }
        continue;
      }
      const std::int64_t index = next.back()++;
      path_.resize(depth == 1 ? plan_.root.size() : ends_.back());
      append_name(index);
      const std::size_t end = path_.size();
      if (const tree_fs::Made m = make(end); m.error) {
        // Nothing below a directory that failed can exist: its subtree is passed over.
        const auto left = static_cast<std::int64_t>(levels - depth);
        const std::uint64_t subtree = add_sat(1, directories_below(left, plan_.children));
        const std::uint64_t files_below = times_sat(leaves_below(left, plan_.children), files());
        sink_.failed(path_, m.error, subtree, files_below, at());
        if (!sink_.done(add_sat(subtree, files_below))) return;
        continue;
      } else {
        sink_.dealt_with_directory(m.found);
      }
      if (!sink_.done(1)) return;
      if (depth < levels) {
        ends_.push_back(end);
        next.push_back(1);
      } else if (!make_files(end)) {
        return;
      }
    }
  }

 private:
  struct Anchor {
    std::size_t at;  // the anchor is the directory path_[0, at)
    tree_fs::Dir dir;
    bool open;
  };

  void append_name(std::int64_t index) {
    char digits[20];
    const auto r = std::to_chars(digits, digits + sizeof digits, index);
    path_ += 'w';
    path_.append(digits, r.ptr);
    path_ += '\\';
  }

  std::string_view between(std::size_t from, std::size_t to) const {
    return std::string_view(path_).substr(from, to - from);
  }
  const Anchor& top() const { return anchors_.back(); }

  std::uint64_t files() const {
    return plan_.files > 0 ? static_cast<std::uint64_t>(plan_.files) : 0;
  }

  // Where the directory being made stands in the tree, or its file number `file`.
  std::span<const std::int64_t> at(std::int64_t file = 0) {
    at_.assign(prefix_.begin(), prefix_.end());
    for (const std::int64_t n : next_) at_.push_back(n - 1);
    if (file != 0) at_.push_back(file);
    return at_;
  }

  // The files of the leaf path_[0, end), which exists; `separate`: the path lacks the separator
  // that puts them inside it (a root made alone). False once the walk must stop.
  bool make_files(std::size_t end, bool separate = false) {
    for (std::int64_t i = 1; i <= plan_.files; ++i) {
      path_.resize(end);
      if (separate) path_ += '\\';
      path_ += 'f';
      char digits[20];
      path_.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
      tree_fs::Written w{place(path_.size())};
      if (!w.error)
        w = tree_fs::make_file(
            top().dir, between(top().at, path_.size()), plan_.file_size, plan_.sparse, data_,
            {[](void* sink) { return static_cast<TreeSink*>(sink)->stop_now(); }, &sink_});
      if (w.error) {
        sink_.failed(path_, w.error, 0, 1, at(i));
      } else if (w.cut_short) {
        return false;  // stopped: neither made nor done
      } else {
        sink_.dealt_with_file(w.found);
      }
      if (!sink_.done(1)) return false;
    }
    path_.resize(end);
    return true;
  }

  // Makes the directory path_[0, end), and the missing directories above it.
  tree_fs::Made make(std::size_t end) {
    if (const SystemError e = place(end)) return {e};
    return make_here(end);
  }

  // Makes path_[0, end) relative to the anchor: one call when the parent exists; otherwise up to
  // the first ancestor that exists (or can't be made: its reason is the reason), then down.
  tree_fs::Made make_here(std::size_t end) {
    const Anchor& a = top();
    const tree_fs::Made first = tree_fs::make_directory(a.dir, between(a.at, end));
    if (!first.error || !first.parent_missing) return first;
    std::vector<std::size_t> missing{end};
    for (;;) {
      const std::size_t parent = end_before(missing.back());
      if (parent <= a.at) return {first.error};  // the anchor itself has gone
      const tree_fs::Made m = tree_fs::make_directory(a.dir, between(a.at, parent));
      if (!m.error) break;
      if (!m.parent_missing) return {m.error};
      missing.push_back(parent);
    }
    tree_fs::Made last;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if ((last = tree_fs::make_directory(a.dir, between(a.at, *it))).error) return {last.error};
    return last;
  }

  // The end of the directory above path_[0, end) on the current path; 0 when there is none.
  std::size_t end_before(std::size_t end) const {
    const auto it = std::lower_bound(ends_.begin(), ends_.end(), end);
    return it == ends_.begin() ? 0 : *(it - 1);
  }

  // Makes the anchor one from which path_[0, end) is a short path.
  SystemError place(std::size_t end) {
    if (const SystemError e = reopen()) return e;
    while (end - top().at > limits_.relative_path) {
      const std::size_t b = choose(end);
      if (b == 0) break;
      if (const SystemError e = push_anchor(b)) return e;
    }
    return {};
  }

  // The next anchor for reaching path_[0, end), or 0 when there is none.
  std::size_t choose(std::size_t end) const {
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
  SystemError push_anchor(std::size_t b) {
    const std::size_t from = anchors_.size() - 1;
    const auto open = [&] {
      keep_open(from, limits_.open_directories - 1);
      return tree_fs::open_directory(anchors_[from].dir, between(anchors_[from].at, b));
    };
    tree_fs::Opened o = open();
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
  SystemError reopen() {
    if (top().open) return {};
    first_open_ = 1;
    for (std::size_t j = 1; j < anchors_.size(); ++j) {
      keep_open(j - 1, limits_.open_directories - 1);
      const Anchor& from = anchors_[j - 1];
      const tree_fs::Opened o = tree_fs::open_directory(from.dir, between(from.at, anchors_[j].at));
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
  void keep_open(std::size_t last, std::size_t most) {
    while (last + 1 - first_open_ > most && first_open_ < last) close(first_open_++);
  }

  void close(std::size_t k) {
    tree_fs::close_directory(anchors_[k].dir);
    anchors_[k].open = false;
  }

  // Closes the anchors deeper than path_[0, keep).
  void release(std::size_t keep) {
    while (anchors_.size() > 1 && anchors_.back().at > keep) {
      if (anchors_.back().open) tree_fs::close_directory(anchors_.back().dir);
      anchors_.pop_back();
    }
    first_open_ = std::min(first_open_, anchors_.size());
  }

  const Plan& plan_;
  TreeSink& sink_;
  const tree_fs::Limits limits_;
  std::string path_;                      // the directory being made, as the user would write it
  std::vector<std::size_t> ends_;         // ends of the directories above it, ascending
  std::size_t root_dir_ = 0;              // end of the root's own directory (0: the current one)
  std::vector<Anchor> anchors_;           // the current directory first, then deeper and deeper
  std::size_t first_open_ = 1;            // anchors_[i] is open for i = 0 and i >= first_open_
  std::string_view data_;                 // what files are written from, chunk by chunk
  std::span<const std::int64_t> prefix_;  // the subtree's top directory
  std::vector<std::int64_t> next_;        // see run()
  std::vector<std::int64_t> at_;          // the place of a failure, formed when one is reported
};

}  // namespace

bool TreeSink::done(std::uint64_t n) { return progress_ == nullptr || progress_->advance(n); }

bool TreeSink::stop_now() { return progress_ != nullptr && progress_->stop_now(); }

void TreeSink::failed(std::string_view path, SystemError error, std::uint64_t n,
                      std::uint64_t files, std::span<const std::int64_t> at) {
  if (failures_.count == 0 && failures_.files == 0) {
    failures_.first_path = path;
    failures_.first_error = error;
    failures_.first_at.assign(at.begin(), at.end());
  }
  if (last_ != nullptr && !at.empty()) last_->push_back(at.back());
  failures_.count = add_sat(failures_.count, n);
  failures_.files = add_sat(failures_.files, files);
}

void Tally::add(const Tally& other) {
  made_directories = add_sat(made_directories, other.made_directories);
  made_files = add_sat(made_files, other.made_files);
  found_directories = add_sat(found_directories, other.found_directories);
  found_files = add_sat(found_files, other.found_files);
}

void TreeSink::merge(const Failures& other, const Tally& tally) {
  tally_.add(tally);
  if (other.count == 0 && other.files == 0) return;
  if ((failures_.count == 0 && failures_.files == 0) ||
      std::lexicographical_compare(other.first_at.begin(), other.first_at.end(),
                                   failures_.first_at.begin(), failures_.first_at.end())) {
    failures_.first_path = other.first_path;
    failures_.first_error = other.first_error;
    failures_.first_at = other.first_at;
  }
  failures_.count = add_sat(failures_.count, other.count);
  failures_.files = add_sat(failures_.files, other.files);
}

void TreeSink::passed_over(std::uint64_t n, std::uint64_t files) {
  failures_.count = add_sat(failures_.count, n);
  failures_.files = add_sat(failures_.files, files);
  done(add_sat(n, files));
}

void make_tree(const Plan& plan, TreeSink& sink, std::span<const std::int64_t> prefix) {
  const std::string data = file_data(plan);
  Walker w(plan, sink, data);
  w.run(prefix);
}

namespace {

// Runs `work(worker)` on `jobs` threads, this one among them, and waits for all.
template <class Work>
void on_threads(std::uint32_t jobs, const Work& work) {
  std::vector<std::thread> threads;
  for (std::uint32_t j = 1; j < jobs; ++j) threads.emplace_back([&work] { work(); });
  work();
  for (std::thread& t : threads) t.join();
}

// Number `n` (below children^depth) as the indices of a directory at `depth`, into `out`.
void indices_of(std::uint64_t n, std::int32_t depth, std::int64_t children,
                std::vector<std::int64_t>& out) {
  out.assign(static_cast<std::size_t>(depth), 0);
  const auto c = static_cast<std::uint64_t>(children);
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    *it = static_cast<std::int64_t>(n % c) + 1;
    n /= c;
  }
}

// What workers share: the next piece of work, and the failures, merged as pieces end.
struct Shared {
  std::mutex mutex;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
};

}  // namespace

Split split_tree(const Plan& plan, std::uint32_t jobs) {
  Split s;
  if (jobs <= 1 || plan.levels < 2 || plan.children < 2) return s;
  const std::uint64_t wanted = 4 * static_cast<std::uint64_t>(jobs);
  std::uint64_t count = 1;
  for (std::int32_t d = 1; d < plan.levels; ++d) {
    count *= static_cast<std::uint64_t>(plan.children);  // below wanted before: no overflow
    s = {d, count};
    if (count >= wanted) break;
  }
  return s;
}

std::vector<std::uint64_t> make_levels(const Plan& plan, TreeSink& sink, std::uint32_t jobs,
                                       const Split& split) {
  const auto c = static_cast<std::uint64_t>(plan.children);
  // The directories of the level above that exist, by number; the root to begin with.
  std::vector<std::uint64_t> parents{0};
  for (std::int32_t k = 1; k <= split.depth; ++k) {
    const Plan level{k, plan.children, plan.root};
    const std::uint64_t below = directories_below(plan.levels - k, plan.children);
    const std::uint64_t files_below =
        times_sat(leaves_below(plan.levels - k, plan.children),
                  plan.files > 0 ? static_cast<std::uint64_t>(plan.files) : 0);
    Shared shared;
    std::vector<std::uint64_t> made;
    on_threads(static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs, parents.size())), [&] {
      std::vector<std::int64_t> prefix, last;
      TreeSink part(sink.progress());
      part.collect_last_indices(&last);
      for (;;) {
        const std::uint64_t i = shared.next++;
        if (i >= parents.size() || shared.stop) break;
        indices_of(parents[i], k - 1, plan.children, prefix);
        last.clear();
        Walker(level, part, {}).run(prefix);
        for (std::size_t j = 0; j < last.size(); ++j) part.passed_over(below, files_below);
        const bool go_on = part.done(0);
        std::lock_guard lock(shared.mutex);
        for (std::int64_t n = 1; n <= plan.children; ++n)
          if (std::find(last.begin(), last.end(), n) == last.end())
            made.push_back(parents[i] * c + static_cast<std::uint64_t>(n - 1));
        if (!go_on) shared.stop = true;
      }
      std::lock_guard lock(shared.mutex);
      sink.merge(part.failures(), part.tally());
    });
    if (shared.stop) return {};
    std::sort(made.begin(), made.end());
    parents = std::move(made);
  }
  // The subtrees whose top is missing: those of the directories that failed, and those below
  // them, never tried.
  std::vector<std::uint64_t> failed;
  auto it = parents.begin();
  for (std::uint64_t n = 0; n < split.subtrees; ++n) {
    if (it != parents.end() && *it == n)
      ++it;
    else
      failed.push_back(n);
  }
  return failed;
}

void make_subtrees(const Plan& plan, TreeSink& sink, std::uint32_t jobs, const Split& split,
                   std::uint32_t rank, std::uint32_t ranks, std::span<const std::uint64_t> skip) {
  const std::string data = file_data(plan);
  Shared shared;
  // This part's subtrees are rank, rank + ranks, ...: the next one is the rank + ranks * i.
  const std::uint64_t mine = owned_subtrees(split, rank, ranks);
  on_threads(static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs, mine)), [&] {
    std::vector<std::int64_t> prefix;
    TreeSink part(sink.progress());
    for (;;) {
      const std::uint64_t i = shared.next++;
      if (i >= mine || shared.stop) break;
      const std::uint64_t n = rank + static_cast<std::uint64_t>(ranks) * i;
      if (std::binary_search(skip.begin(), skip.end(), n)) continue;
      indices_of(n, split.depth, plan.children, prefix);
      Walker(plan, part, data).run(prefix);
      if (!part.done(0)) shared.stop = true;
    }
    std::lock_guard lock(shared.mutex);
    sink.merge(part.failures(), part.tally());
  });
}

std::uint64_t owned_subtrees(const Split& split, std::uint32_t rank, std::uint32_t ranks) {
  return split.subtrees > rank ? (split.subtrees - rank + ranks - 1) / ranks : 0;
}

void make_tree_jobs(const Plan& plan, TreeSink& sink, std::uint32_t jobs) {
  const Split split = split_tree(plan, jobs);
  if (split.depth == 0) return make_tree(plan, sink);
  const std::vector<std::uint64_t> failed = make_levels(plan, sink, jobs, split);
  if (!sink.done(0)) return;
  make_subtrees(plan, sink, jobs, split, 0, 1, failed);
}

std::uint64_t TreeSize::items() const { return add_sat(directories, files); }

std::vector<std::size_t> directory_ends(std::string_view path) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (tree_fs::lead_byte(static_cast<unsigned char>(path[i]))) {
      ++i;
      continue;
    }
    if (is_separator(path[i]) && (i + 1 == path.size() || !is_separator(path[i + 1])))
      ends.push_back(i + 1);
  }
  return ends;
}

TreeSize measure(const Plan& plan) {
  TreeSize s;
  if (plan.levels == 0) {
    s.directories = 1;
  } else if (plan.levels > 0 && plan.children > 0) {
    s.directories = directories_below(plan.levels, plan.children);
    s.saturated = s.directories == max64;
    // Every level adds "w", the index and a separator; the largest index is the longest.
    s.below = static_cast<std::uint64_t>(plan.levels) * (2 + digit_count(plan.children));
  }
  if (s.directories != 0 && plan.files > 0) {
    const std::uint64_t leaves = plan.levels == 0 ? 1 : leaves_below(plan.levels, plan.children);
    s.files = times_sat(leaves, static_cast<std::uint64_t>(plan.files));
    s.bytes = times_sat(s.files, plan.file_size);
    s.file_name = 1 + digit_count(plan.files);
    s.saturated = s.saturated || s.files == max64;
  }
  return s;
}

Failures dfs(std::int32_t levels, std::string path, Progress* progress) {
  TreeSink sink(progress);
  make_tree({levels, n1, std::move(path)}, sink);
  return sink.failures();
}
