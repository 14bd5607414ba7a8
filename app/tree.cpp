#include "app/tree.h"

#include <limits>

std::int32_t n1 = 0;

namespace {

constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return b > max64 - a ? max64 : a + b; }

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

std::uint64_t digit_count(std::int64_t n) { return in_str(n).size(); }

class Walker {
 public:
  Walker(std::string root, Progress* progress) : path_(std::move(root)), progress_(progress) {}

  void walk(std::int32_t levels) {
    if (levels == 0) {
      SystemError e;
      wjcc(path_, "name.txt", &e);
      if (e) fail(e, 1);
      done(1);
      return;
    }
    if (n1 <= 0) return;
    const std::size_t base = path_.size();
    for (std::int64_t i = 1; i <= n1 && !stop_; ++i) {
      path_.resize(base);
      path_ += 'w';
      path_ += in_str(i);
      path_ += '\\';
      // Inner directories are made on the way down, so that each costs one call; a leaf
      // then finds its parent in place. Below an inner directory that failed nothing can
      // exist, so its subtree is counted and passed over.
      if (levels > 1) {
        if (const SystemError e = ensure_dir(path_)) {
          const std::uint64_t subtree = add_sat(1, directories_below(levels - 1, n1));
          fail(e, subtree);
          done(subtree);
          continue;
        }
        done(1);
      }
      walk(levels - 1);
    }
    path_.resize(base);
  }

  TreeReport report() && { return std::move(report_); }

 private:
  void done(std::uint64_t count) {
    if (progress_ != nullptr && !progress_->advance(count)) stop_ = true;
  }

  void fail(SystemError e, std::uint64_t count) {
    if (report_.failed == 0) {
      report_.first_path = path_;
      report_.first_error = e;
    }
    report_.failed = add_sat(report_.failed, count);
  }

  std::string path_;
  Progress* progress_;
  bool stop_ = false;
  TreeReport report_;
};

}  // namespace

TreeReport dfs(std::int32_t levels, std::string path, Progress* progress) {
  Walker w(std::move(path), progress);
  w.walk(levels);
  return std::move(w).report();
}

TreePlan plan_tree(std::int32_t levels, std::int32_t children, std::uint64_t root_length) {
  TreePlan p;
  if (levels == 0) {
    p.directories = 1;
    p.deepest_path = root_length;
  } else if (levels > 0 && children > 0) {
    p.directories = directories_below(levels, children);
    p.saturated = p.directories == max64;
    // Every level adds "w", the index and a backslash; the largest index is the longest.
    p.deepest_path = root_length + static_cast<std::uint64_t>(levels) * (2 + digit_count(children));
  }
  return p;
}
