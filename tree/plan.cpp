/*
 * Computes from a plan's numbers how many directories, files and bytes its tree has and how long
 * its names get, and derives the path of its top.
 */
#include "tree/plan.h"

#include "base/internal/paths.h"
#include "counts.h"

namespace {

std::uint64_t digit_count(std::int64_t n) {
  std::uint64_t d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

}  // namespace

std::uint64_t TreeSize::items() const { return add_sat(directories, files); }

TreeSize measure(const Plan& plan) {
  TreeSize s;
  // With 0 levels the root itself is the one leaf; negative levels, or no children, leave the
  // counts 0.
  if (plan.levels == 0) {
    s.directories = 1;
  } else if (plan.levels > 0 && plan.children > 0) {
    s.directories = directories_below(plan.levels, plan.children);
    s.saturated = s.directories == max64;
    // Every level adds "w", the index and a separator; the largest index is the longest.
    s.below = static_cast<std::uint64_t>(plan.levels) * (2 + digit_count(plan.children));
  }
  if (s.directories != 0 && plan.files > 0) {
    // 2 levels of 3 children with 2 files a leaf: 12 directories, 9 leaves, 18 files.
    const std::uint64_t leaves = plan.levels == 0 ? 1 : leaves_below(plan.levels, plan.children);
    s.files = times_sat(leaves, static_cast<std::uint64_t>(plan.files));
    s.bytes = times_sat(s.files, plan.file_size);
    s.file_name = 1 + digit_count(plan.files);
    s.saturated = s.saturated || s.files == max64;
  }
  return s;
}

std::string top_of(const Plan& plan) {
  if (plan.levels == 0) return plan.root;
  const auto ends = fsys::directory_ends(plan.root);
  if (!ends.empty() && ends.back() == plan.root.size()) return plan.root;
  // The name is glued to a root without a closing separator: "a/b" gives "a/bw1".
  return plan.root + "w1";
}
