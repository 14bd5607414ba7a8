/*
 * Predicts whether a planned tree can be made, before anything is created. judge compares the
 * tree's size with the path limit and with the capacity of the file system that would hold it,
 * while first_obstacle probes upwards from the first directory for something that blocks the way.
 * Both put their objection into a message and leave it empty when they have none, which includes
 * the case that the capacity cannot be found out.
 */
#include "app/fit.h"

#include "app/saturating.h"
#include "app/shown.h"
#include "app/texts.h"
#include "base/message.h"

std::string count_text(std::uint64_t n, bool saturated) {
  const std::string digits = std::to_string(n);
  // `saturated` covers the whole size, so only a count that itself stands at the maximum is worded
  // as a lower bound; the others stay exact.
  return saturated && n == max64 ? message(text::at_least, {digits}) : digits;
}

// Children are named by appending to the root as it stands. "a/b" with levels therefore begins at
// "a/bw1", while "a/b/" names a directory that contains the whole tree and is itself the top.
std::string top_of(const Plan& plan) {
  if (plan.levels == 0) return plan.root;
  const auto ends = directory_ends(plan.root);
  if (!ends.empty() && ends.back() == plan.root.size()) return plan.root;
  return plan.root + "w1";
}

namespace {

// The capacity of the file system that holds `path` or would hold it: asked of its nearest
// existing ancestor.
std::optional<tree_fs::Capacity> capacity_for(const std::string& path) {
  if (auto c = tree_fs::capacity(path)) return c;
  const auto ends = directory_ends(path);
  // Walked backwards to try the longest ancestor first. A relative path with no existing ancestor
  // falls through to the current directory.
  for (auto it = ends.rbegin(); it != ends.rend(); ++it)
    if (auto c = tree_fs::capacity(std::string_view(path).substr(0, *it))) return c;
  return tree_fs::capacity(".");
}

// size.below ends with the separator that a file name would follow, so without files one character
// is taken off. With 10 used, 6 below and a file name of 3, the deepest path is 19 with files and
// 15 without.
std::uint64_t deepest_path(const Plan& plan, const TreeSize& size) {
  const std::uint64_t used = tree_fs::path_room(plan.root).used;
  if (size.files == 0) return size.below == 0 ? used : used + size.below - 1;
  // A root made alone takes its files after a separator when it has none at its end.
  const auto ends = directory_ends(plan.root);
  const bool separate =
      plan.levels == 0 && !plan.root.empty() && (ends.empty() || ends.back() != plan.root.size());
  return used + size.below + (separate ? 1 : 0) + size.file_name;
}

// The space the tree takes at least on a file system with allocation unit `unit`.
std::uint64_t bytes_needed(const Plan& plan, const TreeSize& size, std::uint64_t unit,
                           bool counts_inodes) {
  // File data is rounded up to whole units: 5000 bytes in units of 4096 take 1 + 1 = 2 units, or
  // 8192 bytes. Sparse files, or an unknown unit of 0, count as no data.
  std::uint64_t file = 0;
  if (!plan.sparse && unit != 0)
    file = times_sat(plan.file_size / unit + (plan.file_size % unit != 0), unit);
  // Where inodes are counted, directories and empty files are judged by their number instead;
  // elsewhere each of them is charged at least one unit.
  if (counts_inodes) return times_sat(size.files, file);
  return add_sat(times_sat(size.directories, unit),
                 times_sat(size.files, file > unit ? file : unit));
}

}  // namespace

// Goes from limits that nothing can change to those that depend on what is free now. On an early
// return the later fields of Fit keep their defaults, so bytes and capacity are not filled in when
// the path is too long.
Fit judge(const Plan& plan, const TreeSize& size) {
  Fit fit;
  if (size.directories == 0) return fit;
  const tree_fs::PathRoom room = tree_fs::path_room(plan.root);
  fit.deepest = deepest_path(plan, size);
  if (fit.deepest > room.limit) {
    fit.refusal =
        message(text::path_too_long, {std::to_string(fit.deepest), std::to_string(room.limit)});
    return fit;
  }

  const std::string top = top_of(plan);
  fit.capacity = capacity_for(top);
  if (!fit.capacity) return fit;
  const tree_fs::Capacity& c = *fit.capacity;
  const bool counts_inodes = c.total_inodes.has_value();
  fit.bytes = bytes_needed(plan, size, c.unit, counts_inodes);
  const std::uint64_t n = size.items();
  const std::string dirs = count_text(size.directories, size.saturated);
  const std::string files = count_text(size.files, size.saturated);

  const auto too_many = [&](const char* directories_only, const char* with_files,
                            std::uint64_t most) {
    fit.refusal = size.files == 0 ? message(directories_only, {dirs, std::to_string(most)})
                                  : message(with_files, {dirs, files, std::to_string(most)});
  };
  // The totals come first because a tree beyond them would not fit even on an empty file system.
  if (c.file_limit && n > *c.file_limit) {
    too_many(text::beyond_file_system, text::beyond_file_system_files, *c.file_limit);
  } else if (c.total_inodes && n > *c.total_inodes) {
    too_many(text::beyond_file_system, text::beyond_file_system_files, *c.total_inodes);
  } else if (size.files == 0 && !counts_inodes && c.unit != 0 && n > c.total_bytes / c.unit) {
    fit.refusal = message(text::beyond_file_system, {dirs, std::to_string(c.total_bytes / c.unit)});
  } else if (size.files != 0 && fit.bytes > c.total_bytes) {
    fit.refusal = message(text::space_beyond_file_system,
                          {std::to_string(fit.bytes), std::to_string(c.total_bytes)});
  }
  if (fit.refusal) return fit;

  // The free space is judged only when the top is known to be absent: a tree that is partly there
  // already occupies some of the room it would be charged for.
  if (tree_fs::presence(top) != tree_fs::Presence::absent) return fit;
  if (c.free_inodes && n > *c.free_inodes) {
    too_many(text::too_many_directories, text::too_many_items, *c.free_inodes);
  } else if (size.files == 0 && !counts_inodes && c.unit != 0 && n > c.free_bytes / c.unit) {
    // Dividing the free bytes avoids an overflow in n * unit: 1048576 free bytes in units of 4096
    // hold at most 256 directories.
    fit.refusal = message(text::too_little_space,
                          {dirs, std::to_string(c.unit), std::to_string(c.free_bytes)});
  } else if (size.files != 0 && fit.bytes > c.free_bytes) {
    fit.refusal = message(text::too_little_space_files,
                          {std::to_string(fit.bytes), std::to_string(c.free_bytes)});
  }
  return fit;
}

std::optional<std::string> first_obstacle(const Plan& plan, const TreeSize& size) {
  if (size.directories == 0) return std::nullopt;
  // The first directory the walk makes: the root alone, or the first child.
  const std::string first = plan.levels == 0 ? plan.root : plan.root + "w1";
  if (first.empty()) return std::nullopt;  // the current directory
  // From it up to the nearest thing that exists; the current directory above a relative path.
  std::vector<std::size_t> cuts{first.size()};
  const auto ends = directory_ends(first);
  // The strict comparison drops an end equal to the cut before it, as when `first` ends in a
  // separator, so the cuts shrink at each step. "a/bw1" gives 5, 2 and 0.
  for (auto it = ends.rbegin(); it != ends.rend(); ++it)
    if (*it < cuts.back()) cuts.push_back(*it);
  if (cuts.back() != 0) cuts.push_back(0);  // an absolute path meets its root before
  const auto shown = [&](std::size_t cut) {
    return shown_path(std::string_view(first).substr(0, cut), tree_fs::text_encoding());
  };
  // Runs from the longest prefix to the shortest and stops at the first that exists, so when it
  // stops at k, all the longer prefixes are missing.
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const tree_fs::Probe p = tree_fs::probe(std::string_view(first).substr(0, cuts[k]));
    if (p.kind == tree_fs::Probe::absent) continue;
    if (p.kind == tree_fs::Probe::other)
      return message(text::cannot_make_there, {shown(cuts[k]), describe(p.error)});
    // A directory: where the tree begins, or the one the first missing directory goes in.
    if (k == 0 || p.writable) return std::nullopt;
    // Names the missing directory just below the one that cannot be written to, with the reason
    // found on that parent. k is at least 1 here, as k == 0 has returned above.
    return message(text::cannot_make_there, {shown(cuts[k - 1]), describe(p.error)});
  }
  return std::nullopt;
}
