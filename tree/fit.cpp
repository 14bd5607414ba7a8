#include "tree/fit.h"

#include <vector>

#include "base/internal/paths.h"
#include "base/internal/saturating.h"

namespace {

// What the file system that holds `path` or would hold it says: asked of its nearest existing
// ancestor.
template <class Answer>
auto ask_nearest(const std::string& path, Answer ask) -> decltype(ask(std::string_view())) {
  if (auto a = ask(path)) return a;
  const auto ends = fsys::directory_ends(path);
  for (auto it = ends.rbegin(); it != ends.rend(); ++it)
    if (auto a = ask(std::string_view(path).substr(0, *it))) return a;
  return ask(".");
}

std::optional<fsys::Capacity> capacity_for(const std::string& path) {
  return ask_nearest(path, [](std::string_view p) { return fsys::capacity(p); });
}

// Every file system in use takes files of 4 GiB - 1 bytes (FAT32's limit): only larger ones
// are worth asking about.
constexpr std::uint64_t any_file_system_takes = 0xFFFFFFFF;

std::uint64_t deepest_path(const Plan& plan, const TreeSize& size) {
  const std::uint64_t used = fsys::path_room(plan.root).used;
  if (size.files == 0) return size.below == 0 ? used : used + size.below - 1;
  // A root made alone takes its files after a separator when it has none at its end.
  const auto ends = fsys::directory_ends(plan.root);
  const bool separate =
      plan.levels == 0 && !plan.root.empty() && (ends.empty() || ends.back() != plan.root.size());
  return used + size.below + (separate ? 1 : 0) + size.file_name;
}

// The space the tree takes at least on a file system with allocation unit `unit`.
std::uint64_t bytes_needed(const Plan& plan, const TreeSize& size, std::uint64_t unit,
                           bool counts_inodes) {
  std::uint64_t file = 0;
  if (!plan.sparse && unit != 0)
    file = times_sat(plan.file_size / unit + (plan.file_size % unit != 0), unit);
  if (counts_inodes) return times_sat(size.files, file);
  return add_sat(times_sat(size.directories, unit),
                 times_sat(size.files, file > unit ? file : unit));
}

}  // namespace

Fit judge(const Plan& plan, const TreeSize& size) {
  Fit fit;
  if (size.directories == 0) return fit;
  const fsys::PathRoom room = fsys::path_room(plan.root);
  fit.deepest = deepest_path(plan, size);
  if (fit.deepest > room.limit) {
    fit.refusal = Refusal{Refusal::path_too_long, fit.deepest, room.limit};
    return fit;
  }

  const std::string top = top_of(plan);
  if (size.files != 0 && plan.file_size > any_file_system_takes) {
    const auto largest = ask_nearest(top, [](std::string_view p) { return fsys::largest_file(p); });
    if (largest && plan.file_size > *largest) {
      fit.refusal = Refusal{Refusal::file_too_large, plan.file_size, *largest};
      return fit;
    }
  }
  fit.capacity = capacity_for(top);
  if (!fit.capacity) return fit;
  const fsys::Capacity& c = *fit.capacity;
  const bool counts_inodes = c.total_inodes.has_value();
  fit.bytes = bytes_needed(plan, size, c.unit, counts_inodes);
  const std::uint64_t n = size.items();

  if (c.file_limit && n > *c.file_limit) {
    fit.refusal = Refusal{Refusal::beyond_file_system, 0, *c.file_limit};
  } else if (c.total_inodes && n > *c.total_inodes) {
    fit.refusal = Refusal{Refusal::beyond_file_system, 0, *c.total_inodes};
  } else if (size.files == 0 && !counts_inodes && c.unit != 0 && n > c.total_bytes / c.unit) {
    fit.refusal = Refusal{Refusal::beyond_file_system, 0, c.total_bytes / c.unit};
  } else if (size.files != 0 && fit.bytes > c.total_bytes) {
    fit.refusal = Refusal{Refusal::space_beyond_file_system, fit.bytes, c.total_bytes};
  }
  if (fit.refusal) return fit;

  if (fsys::presence(top) != fsys::Presence::absent) return fit;
  if (c.free_inodes && n > *c.free_inodes) {
    fit.refusal = Refusal{Refusal::too_many_for_free_inodes, 0, *c.free_inodes};
  } else if (size.files == 0 && !counts_inodes && c.unit != 0 && n > c.free_bytes / c.unit) {
    fit.refusal = Refusal{Refusal::too_little_space, c.unit, c.free_bytes};
  } else if (size.files != 0 && fit.bytes > c.free_bytes) {
    fit.refusal = Refusal{Refusal::too_little_free_space, fit.bytes, c.free_bytes};
  }
  return fit;
}

std::optional<Obstacle> first_obstacle(const Plan& plan, const TreeSize& size) {
  if (size.directories == 0) return std::nullopt;
  // The first directory the walk makes: the root alone, or the first child.
  const std::string first = plan.levels == 0 ? plan.root : plan.root + "w1";
  if (first.empty()) return std::nullopt;  // the current directory
  // From it up to the nearest thing that exists; the current directory above a relative path.
  std::vector<std::size_t> cuts{first.size()};
  const auto ends = fsys::directory_ends(first);
  for (auto it = ends.rbegin(); it != ends.rend(); ++it)
    if (*it < cuts.back()) cuts.push_back(*it);
  if (cuts.back() != 0) cuts.push_back(0);  // an absolute path meets its root before
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const fsys::Probe p = fsys::probe(std::string_view(first).substr(0, cuts[k]));
    if (p.kind == fsys::Probe::absent) continue;
    if (p.kind == fsys::Probe::other) return Obstacle{first.substr(0, cuts[k]), p.error};
    // A directory: where the tree begins, or the one the first missing directory goes in.
    if (k == 0 || p.writable) return std::nullopt;
    return Obstacle{first.substr(0, cuts[k - 1]), p.error};
  }
  return std::nullopt;
}
