// The root's own directory, reached as the user gave it, and what a walk reports when it can't
// be.
#include <algorithm>
#include <optional>

#include "base/internal/paths.h"
#include "base/internal/saturating.h"
#include "base/internal/system_facts.h"
#include "walker.h"

bool files_apart(const Plan& plan) {
  const auto ends = fsys::directory_ends(plan.root);
  return !plan.root.empty() && (ends.empty() || ends.back() != plan.root.size());
}

std::size_t root_end(const Plan& plan) {
  if (plan.levels == 0) return plan.root.size() + (files_apart(plan) ? 1 : 0);
  const auto ends = fsys::directory_ends(plan.root);
  return ends.empty() ? 0 : ends.back();
}

TreeRoot::TreeRoot(const Plan& plan, Operation op, bool make) {
  const std::string_view path =
      std::string_view(plan.root).substr(0, plan.levels == 0 ? plan.root.size() : root_end(plan));
  const bool lists = op == Operation::check || op == Operation::verify;
  const fsys::Use use = lists ? fsys::Use::listing : fsys::Use::anchor;
  const fsys::Limits limits = fsys::limits();
  const auto ends = fsys::directory_ends(path);
  // In hops of at most what one call takes, for a root longer than that; each hop from the
  // last, links followed.
  fsys::Dir at = fsys::current_directory();
  std::optional<fsys::Dir> hop;
  for (std::size_t from = 0;;) {
    std::size_t to = path.size();
    if (to - from > limits.call_path) {
      // The farthest directory one call reaches; a single name longer than that is left for
      // the system to refuse.
      const auto next = std::upper_bound(ends.begin(), ends.end(), from);
      to = next != ends.end() && *next < path.size() ? *next : path.size();
      for (auto it = next; it != ends.end() && *it < path.size() && *it - from <= limits.call_path;
           ++it)
        to = *it;
    }
    const std::string_view piece = path.substr(from, to - from);
    if (make && !piece.empty()) {
      const fsys::MadeAll m = fsys::make_directories(at, piece);
      made_ = m.made;
      if (m.error) {
        opened_ = {m.error};
        break;
      }
    }
    const bool last = to == path.size();
    opened_ = fsys::open_directory(at, piece.empty() ? std::string_view(".") : piece,
                                   last ? use : fsys::Use::anchor);
    if (hop) fsys::close_directory(*hop);
    hop.reset();
    if (opened_.error || last) break;
    hop = at = opened_.dir;
    from = to;
  }
  // Something at the root that is no directory: nothing of the tree can be below it.
  if (opened_.error && !opened_.missing && fsys::presence(path) == fsys::Presence::present)
    opened_.other = fsys::probe(path).kind == fsys::Probe::other;
}

TreeRoot::~TreeRoot() {
  if (!opened_.error) fsys::close_directory(opened_.dir);
}

void TreeRoot::failed(const Plan& plan, Operation op, TreeSink& sink, std::uint64_t directories,
                      std::uint64_t files) const {
  // The phases of files alone deal with no directory.
  const bool files_alone =
      op == Operation::create || op == Operation::read || op == Operation::unlink;
  const bool removes = op == Operation::remove || op == Operation::unlink;
  if (removes && (opened_.missing || opened_.other)) {
    sink.not_there(files_alone ? 0 : directories, files);
  } else {
    if (op == Operation::remove) sink.left(Op::rmdir, directories);
    if (removes) sink.left(Op::unlink, files);
    // The first of what could not be: the root alone, or its first child.
    std::string first = plan.root;
    std::vector<std::int64_t> at;
    if (plan.levels != 0) {
      first += 'w';
      first += '1';
      first += fsys::separator();
      at.push_back(1);
    }
    sink.failed(first, opened_.error, files_alone ? 0 : directories, files, at);
  }
  sink.done(add_sat(directories, files));
}
