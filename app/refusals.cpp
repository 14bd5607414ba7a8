/*
 * Puts the engine's findings about a tree into text and prints the dry run. show_plan() writes the
 * counts first, then settles on at most one reason against the tree, which decides both the
 * verdict line and the status returned. refusal_text() and the plan's lines share count_text(), so
 * a saturated count reads alike in both.
 */
#include "refusals.h"

#include <ostream>

#include "base/internal/saturating.h"
#include "base/message.h"
#include "exit_status.h"
#include "shown.h"
#include "wtree_texts.h"

std::string count_text(std::uint64_t n, bool saturated) {
  const std::string digits = std::to_string(n);
  // `saturated` speaks for the tree as a whole, so the count itself must also stand at the
  // maximum: with directories at max64 and 5 files, the first reads "at least" and the second
  // plain 5.
  return saturated && n == max64 ? message(text::at_least, {digits}) : digits;
}

std::string refusal_text(const Refusal& r, const TreeSize& size) {
  const std::string dirs = count_text(size.directories, size.saturated);
  const std::string files = count_text(size.files, size.saturated);
  const std::string needed = std::to_string(r.needed), limit = std::to_string(r.limit);
  // Counts of directories alone, or of directories and files.
  const auto counted = [&](const char* directories_only, const char* with_files) {
    // The limit is %2 in one text and %3 in the other, so the two texts are not interchangeable.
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
  // Reached only with a kind that no case above names; a new kind needs its own case or its reason
  // comes out empty.
  return {};
}

std::string obstacle_text(const Obstacle& o) {
  return message(text::cannot_make_there,
                 {shown_path(o.path, fsys::text_encoding()), describe(o.error)});
}

int show_plan(Streams& io, bool asked, const Plan& plan, const TreeSize& size, const Fit& fit) {
  if (asked) io.out << '\n';  // after the last prompt
  io.out << message(text::plan_directories, {count_text(size.directories, size.saturated)}) << '\n';
  if (size.files != 0) {
    // The bytes are passed as saturated whatever size.saturated says, so they read "at least"
    // whenever they stand at max64.
    io.out << message(plan.sparse ? text::plan_files_sparse : text::plan_files,
                      {count_text(size.files, size.saturated), std::to_string(plan.file_size)})
           << '\n'
           << message(text::plan_data, {count_text(size.bytes, true)}) << '\n';
  }
  if (size.directories != 0)
    io.out << message(text::plan_deepest, {std::to_string(fit.deepest)}) << '\n';
  // With no capacity known, these lines are left out altogether; free inodes may be missing on
  // their own.
  if (fit.capacity) {
    if (fit.bytes != 0)
      io.out << message(text::plan_space_needed, {std::to_string(fit.bytes)}) << '\n';
    if (fit.capacity->free_inodes)
      io.out << message(text::plan_free_inodes, {std::to_string(*fit.capacity->free_inodes)})
             << '\n';
    io.out << message(text::plan_free_space, {std::to_string(fit.capacity->free_bytes)}) << '\n';
  }
  // What the system can tell of the place already, for a tree that would otherwise fit.
  std::optional<std::string> why;
  // The obstacle is looked for only when there is no refusal, so a refusal's reason takes
  // precedence.
  if (fit.refusal)
    why = refusal_text(*fit.refusal, size);
  else if (const auto obstacle = first_obstacle(plan, size))
    why = obstacle_text(*obstacle);
  // std::endl flushes the plan before the output is checked and before the reason is given through
  // refuse().
  io.out << (why ? text::plan_refused : text::plan_fits) << std::endl;
  io.check_output();
  if (why) return io.refuse(*why);
  return exit_success;
}
