// The stat operation in a random order: each entry looked at alone, by its path from the root.
#include <cerrno>
#include <string>

#include "base/internal/paths.h"
#include "tree/whereabouts.h"
#include "walker.h"

namespace {

// What is at `relative` below `root`: one look when the path is short enough for one call; a
// longer one is reached by opening directories along it (no link followed), each piece short.
fsys::Status look_far(fsys::Dir root, std::string_view relative, std::size_t call_path) {
  fsys::Dir at = root;
  while (relative.size() > call_path) {
    std::size_t cut = relative.rfind(fsys::separator(), call_path);
    if (cut == std::string_view::npos || cut == 0) break;  // one name longer than a call takes
    const fsys::Opened o = fsys::open_below(at, relative.substr(0, cut));
    if (at != root) fsys::close_directory(at);
    if (o.error) return {o.error};
    at = o.dir;
    relative.remove_prefix(cut + 1);
  }
  const fsys::Status st = fsys::status(at, relative);
  if (at != root) fsys::close_directory(at);
  return st;
}

}  // namespace

void look_at_entries(const Plan& plan, TreeSink& sink, fsys::Dir root, const Entries& entries,
                     const Shuffle& order, std::uint64_t first, std::uint64_t last) {
  const std::size_t call_path = fsys::limits().call_path;
  const std::size_t end = root_end(plan);
  std::string path;
  for (std::uint64_t i = first; i < last; ++i) {
    const Entries::Entry e = entries[order(i)];
    // The path as shown (the root as given) and, from `end` on, as the call takes it.
    path = plan.root;
    if (plan.levels == 0 && files_apart(plan)) path += fsys::separator();
    for (std::size_t d = 0; d < e.at.size(); ++d) {
      const bool file = e.file && d + 1 == e.at.size();
      path += file ? 'f' : 'w';
      path += std::to_string(e.at[d]);
      if (!file) path += fsys::separator();
    }
    const std::string_view relative = std::string_view(path).substr(end);
    whereabouts::here(path);
    const std::int64_t t = sink.timed() ? TreeSink::now() : 0;
    const fsys::Status st = look_far(root, relative, call_path);
    if (sink.timed()) sink.took(Op::stat, t);
    // Failures come in the order's sequence: merged, the first in depth-first order stays first.
    const auto failed = [&](SystemError error, Problem problem = {}) {
      TreeSink one;
      one.failed(path, error, e.file ? 0 : 1, e.file ? 1 : 0, e.at, problem);
      sink.merge(one.report());
    };
    if (!st.error) sink.did(Op::stat);
    if (const auto w = e.file ? wrong_file(st, plan.file_size) : wrong_directory(st))
      failed(w->error, w->problem);
    else if (e.file)
      sink.checked_file();
    else
      sink.checked_directory();
    if (!sink.done(1)) break;
  }
  whereabouts::gone();
}
