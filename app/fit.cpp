#include "app/fit.h"

#include "app/fs.h"
#include "app/texts.h"
#include "base/message.h"

namespace {

std::string count_text(const TreeSize& size) {
  const std::string digits = std::to_string(size.directories);
  return size.saturated ? message(text::at_least, {digits}) : digits;
}

// The directory whose absence means that the tree has not been begun: the root, or, when the
// names are glued to the root's last part, the first child.
std::string top_of(const Plan& plan) {
  if (plan.levels == 0) return plan.root;
  const auto ends = directory_ends(plan.root);
  if (!ends.empty() && ends.back() == plan.root.size()) return plan.root;
  return plan.root + "w1";
}

// The capacity of the file system that holds `path` or would hold it: asked of its nearest
// existing ancestor.
std::optional<tree_fs::Capacity> capacity_for(const std::string& path) {
  if (auto c = tree_fs::capacity(path)) return c;
  const auto ends = directory_ends(path);
  for (auto it = ends.rbegin(); it != ends.rend(); ++it)
    if (auto c = tree_fs::capacity(std::string_view(path).substr(0, *it))) return c;
  return tree_fs::capacity(".");
}

}  // namespace

std::optional<std::string> refusal(const Plan& plan, const TreeSize& size) {
  if (size.directories == 0) return std::nullopt;
  const tree_fs::PathRoom room = tree_fs::path_room(plan.root);
  // The deepest directory's path, without the separator that ends it.
  const std::uint64_t deepest = size.below == 0 ? room.used : room.used + size.below - 1;
  if (deepest > room.limit)
    return message(text::path_too_long, {std::to_string(deepest), std::to_string(room.limit)});

  const std::string top = top_of(plan);
  const auto c = capacity_for(top);
  if (!c) return std::nullopt;
  const std::uint64_t n = size.directories;
  auto beyond = [&](std::uint64_t most) {
    return message(text::beyond_file_system, {count_text(size), std::to_string(most)});
  };
  if (c->file_limit && n > *c->file_limit) return beyond(*c->file_limit);
  if (c->total_inodes && n > *c->total_inodes) return beyond(*c->total_inodes);
  if (!c->total_inodes && c->unit != 0 && n > c->total_bytes / c->unit)
    return beyond(c->total_bytes / c->unit);

  if (tree_fs::presence(top) != tree_fs::Presence::absent) return std::nullopt;
  if (c->free_inodes && n > *c->free_inodes)
    return message(text::too_many_directories, {count_text(size), std::to_string(*c->free_inodes)});
  if (!c->free_inodes && c->unit != 0 && n > c->free_bytes / c->unit)
    return message(text::too_little_space,
                   {count_text(size), std::to_string(c->unit), std::to_string(c->free_bytes)});
  return std::nullopt;
}
