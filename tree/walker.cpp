#include "walker.h"

#include <algorithm>
#include <charconv>

#include "base/internal/saturating.h"
#include "counts.h"

std::int32_t n1 = 0;

namespace {

// Files are written from one buffer of this size at most, made once per walk.
constexpr std::uint64_t chunk = 1 << 20;

}  // namespace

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

Walker::Walker(const Plan& plan, TreeSink& sink, std::string_view data)
    : plan_(plan),
      sink_(sink),
      path_(plan.root),
      ends_(directory_ends(path_)),
      anchors_(path_, ends_, ends_.empty() ? 0 : ends_.back()),
      data_(data) {}

void Walker::run(std::span<const std::int64_t> prefix) {
  prefix_ = prefix;
  if (plan_.levels == 0) {
    const std::size_t end = path_.size();
    // The empty root is the current directory, there already.
    const fsys::Made m = end != 0 ? make(end) : fsys::Made{{}, false, true};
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
        anchors_.release(ends_.empty() ? 0 : ends_.back());
      }
      continue;
    }
    const std::int64_t index = next.back()++;
    path_.resize(depth == 1 ? plan_.root.size() : ends_.back());
    append_name(index);
    const std::size_t end = path_.size();
    if (const fsys::Made m = make(end); m.error) {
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

void Walker::append_name(std::int64_t index) {
  char digits[20];
  const auto r = std::to_chars(digits, digits + sizeof digits, index);
  path_ += 'w';
  path_.append(digits, r.ptr);
  path_ += '\\';
}

// Where the directory being made stands in the tree, or its file number `file`.
std::span<const std::int64_t> Walker::at(std::int64_t file) {
  at_.assign(prefix_.begin(), prefix_.end());
  for (const std::int64_t n : next_) at_.push_back(n - 1);
  if (file != 0) at_.push_back(file);
  return at_;
}

// The files of the leaf path_[0, end), which exists; `separate`: the path lacks the separator
// that puts them inside it (a root made alone). False once the walk must stop.
bool Walker::make_files(std::size_t end, bool separate) {
  for (std::int64_t i = 1; i <= plan_.files; ++i) {
    path_.resize(end);
    if (separate) path_ += '\\';
    path_ += 'f';
    char digits[20];
    path_.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
    fsys::Written w{anchors_.place(path_.size())};
    if (!w.error)
      w = fsys::make_file(
          anchors_.dir(), anchors_.relative(path_.size()), plan_.file_size, plan_.sparse, data_,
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

void make_tree(const Plan& plan, TreeSink& sink, std::span<const std::int64_t> prefix) {
  const std::string data = file_data(plan);
  Walker w(plan, sink, data);
  w.run(prefix);
}

Failures dfs(std::int32_t levels, std::string path, Ticker ticker) {
  TreeSink sink(ticker);
  make_tree({levels, n1, std::move(path)}, sink);
  return sink.failures();
}
