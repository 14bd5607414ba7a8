/*
 * Turns the engine's refusals and obstacles into single lines for the user. The kind of refusal
 * picks the text, and the tree's counts, the need and the limit fill its places. Counts go through
 * count_text(), so one that overflowed is not shown as exact.
 */
#include "refusals.h"

#include "base/internal/saturating.h"
#include "base/message.h"
#include "shown.h"
#include "wtree_texts.h"

std::string count_text(std::uint64_t n, bool saturated) {
  const std::string digits = std::to_string(n);
  // The flag covers the whole tree, so a count below max64 is still exact and is shown plain.
  return saturated && n == max64 ? message(text::at_least, {digits}) : digits;
}

std::string refusal_text(const Refusal& r, const TreeSize& size) {
  const std::string dirs = count_text(size.directories, size.saturated);
  const std::string files = count_text(size.files, size.saturated);
  const std::string needed = std::to_string(r.needed), limit = std::to_string(r.limit);
  // Counts of directories alone, or of directories and files.
  const auto counted = [&](const char* directories_only, const char* with_files) {
    // 5 directories, no files and a limit of 3 fill the places with 5, 3; with 2 files they are 5,
    // 2, 3.
    return size.files == 0 ? message(directories_only, {dirs, limit})
                           : message(with_files, {dirs, files, limit});
  };
  switch (r.kind) {
    case Refusal::path_too_long:
      return message(text::path_too_long, {needed, limit});
    case Refusal::beyond_file_system:
      return counted(text::beyond_file_system, text::beyond_file_system_files);
    case Refusal::too_many_for_free_inodes:
      return counted(text::too_many_directories, text::too_many_items);
    case Refusal::too_little_space:
      return message(text::too_little_space, {dirs, needed, limit});
    case Refusal::space_beyond_file_system:
      return message(text::space_beyond_file_system, {needed, limit});
    case Refusal::too_little_free_space:
      return message(text::too_little_space_files, {needed, limit});
    case Refusal::file_too_large:
      return message(text::file_too_large, {needed, limit});
  }
  // Reached only by a kind outside the cases above, which gives an empty line.
  return {};
}

std::string obstacle_text(const Obstacle& o) {
  return message(text::cannot_make_there,
                 {shown_path(o.path, fsys::text_encoding()), describe(o.error)});
}
