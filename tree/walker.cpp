#include "walker.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "base/internal/paths.h"
#include "base/internal/saturating.h"
#include "counts.h"
#include "tree/whereabouts.h"

namespace {

const SystemError missing{ENOENT};
const SystemError not_a_directory{ENOTDIR};

// The index in `name` after `prefix`: digits without a leading zero; 0 when there is none.
std::int64_t index_after(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  if (name.size() > 18 || name[0] == '0') return 0;
  std::int64_t n = 0;
  const auto r = std::from_chars(name.data(), name.data() + name.size(), n);
  return r.ec == std::errc() && r.ptr == name.data() + name.size() ? n : 0;
}

}  // namespace

std::optional<Wrong> wrong_directory(const fsys::Status& st) {
  if (st.error) return Wrong{st.error, {}};
  if (st.kind != fsys::Kind::directory) return Wrong{not_a_directory, {}};
  return std::nullopt;
}

std::optional<Wrong> wrong_file(const fsys::Status& st, std::uint64_t size) {
  if (st.error) return Wrong{st.error, {}};
  if (st.kind != fsys::Kind::regular) return Wrong{{}, {Problem::not_regular}};
  if (st.size != size) return Wrong{{}, {Problem::wrong_size, st.size, size, 0}};
  return std::nullopt;
}

SystemError Walker::make_sure_of(std::size_t end, std::size_t depth, bool inner) {
  if (goes_into(depth, inner)) return descent_.enter(end, fsys::Use::anchor).error;
  const auto w = wrong_directory(fsys::status(descent_.dir(), descent_.relative(end)));
  return w ? w->error : SystemError{};
}

std::optional<fsys::Kind> listed_kind(
    const std::vector<std::pair<std::int64_t, fsys::Kind>>& entries, std::int64_t index) {
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), index,
      [](const std::pair<std::int64_t, fsys::Kind>& e, std::int64_t i) { return e.first < i; });
  if (it == entries.end() || it->first != index) return std::nullopt;
  return it->second;
}

Walker::Walker(const Plan& plan, Operation op, TreeSink& sink, std::string_view data,
               fsys::Dir root, std::int32_t limit)
    : plan_(plan),
      op_(op),
      sink_(sink),
      limit_(static_cast<std::size_t>(limit < 0 ? plan.levels : limit)),
      path_(plan.root),
      ends_(fsys::directory_ends(path_)),
      root_end_(root_end(plan)),
      descent_(path_, ends_, root, root_end_),
      data_(data) {}

Walker::~Walker() { whereabouts::gone(); }

std::uint64_t Walker::directories_from(std::size_t depth) const {
  return add_sat(1, directories_below(static_cast<std::int64_t>(limit_ - depth), plan_.children));
}

std::uint64_t Walker::files_from(std::size_t depth) const {
  if (limit_ != static_cast<std::size_t>(plan_.levels)) return 0;
  return times_sat(leaves_below(static_cast<std::int64_t>(limit_ - depth), plan_.children),
                   files());
}

void Walker::run_root(bool made) {
  // The root alone: counted (removing leaves it), and its files, in it.
  if (files_apart(plan_)) path_ += fsys::separator();
  if (op_ == Operation::make) {
    sink_.made_directory(!made);
  } else if (checking()) {
    listings_.resize(1);
    const auto t = start();
    list(0);
    took(Op::list, t);
    if (listings_[0].error) {
      path_.resize(plan_.root.size());
      failed(listings_[0].error, 1, files());
      sink_.done(add_sat(1, files()));
      return;
    }
    sink_.checked_directory();
  }
  if (op_ != Operation::remove && !sink_.done(1)) return;
  leaf_files(path_.size());
}

void Walker::run(std::span<const std::int64_t> prefix) {
  prefix_ = prefix;
  if (plan_.levels <= 0 || plan_.children <= 0 || prefix.size() >= limit_) return;
  if (checking()) listings_.resize(limit_ + 1);
  if (reach_top()) walk_below();
}

bool Walker::reach_top() {
  for (const std::int64_t index : prefix_) {
    append_name(index);
    ends_.push_back(path_.size());
  }
  const std::size_t base = prefix_.size();
  const auto t = start();
  if (base != 0) {
    // One name after another from the root, none of them a link: nothing above the subtree
    // leads it elsewhere.
    const fsys::Opened o =
        descent_.enter(path_.size(), checking() ? fsys::Use::listing : fsys::Use::anchor);
    if (counts_openings()) {
      took(Op::open, t);
      if (!o.error) sink_.did(Op::open);
    }
    if (o.error) {
      const std::uint64_t directories = directories_from(base) - 1, files_below = files_from(base);
      const bool removes = op_ == Operation::remove || op_ == Operation::unlink;
      if (removes && (o.missing || o.other)) {
        // The walk of its level reports a link there.
        sink_.not_there(files_alone() ? 0 : directories, files_below);
      } else {
        if (op_ == Operation::remove) sink_.left(Op::rmdir, directories);
        if (removes) sink_.left(Op::unlink, files_below);
        failed(o.error, files_alone() ? 0 : directories, files_below);
      }
      sink_.done(add_sat(directories, files_below));
      return false;
    }
  }
  if (checking()) {
    list(base);
    took(Op::list, t);
  }
  return true;
}

void Walker::walk_below() {
  const std::size_t base = prefix_.size();
  // next[k]: the next index among the children at depth base + k + 1 (64 bits: it passes the
  // largest child count).
  std::vector<std::int64_t>& next = next_;
  next.assign(1, 1);
  while (!next.empty()) {
    const std::size_t depth = base + next.size();
    if (next.back() > plan_.children) {
      next.pop_back();
      if (next.empty()) break;
      const std::size_t end = ends_.back();
      ends_.pop_back();
      if (!finish(end)) return;
      continue;
    }
    const std::int64_t index = next.back()++;
    const std::size_t parent_end = depth == 1 ? plan_.root.size() : ends_.back();
    path_.resize(parent_end);
    append_name(index);
    const std::size_t end = path_.size();
    // Said for a watch, should the walk stall here: only what changed since the last time.
    whereabouts::here(path_, std::min(told_, parent_end));
    told_ = end;
    const bool inner = depth < limit_;
    const Visit v = enter(end, depth, index, inner);
    if (v == Visit::stop) return;
    if (v == Visit::passed) continue;
    if (!sink_.done(1)) return;
    if (inner) {
      ends_.push_back(end);
      next.push_back(1);
      continue;
    }
    if (depth == static_cast<std::size_t>(plan_.levels) && !leaf_files(end)) return;
    if (!finish(end)) return;
  }
}

Walker::Visit Walker::enter(std::size_t end, std::size_t depth, std::int64_t index, bool inner) {
  switch (op_) {
    case Operation::make:
      return enter_to_make(end, depth, inner);
    case Operation::check:
    case Operation::verify:
      return enter_to_check(end, depth, index, inner);
    case Operation::remove:
      return enter_to_remove(end, depth, inner);
    case Operation::stat:
      return enter_to_stat(end, depth, inner);
    case Operation::rename:
      return enter_to_rename(end, depth, inner);
    case Operation::create:
    case Operation::read:
    case Operation::unlink:
      return enter_to_reach(end, depth, inner);
    case Operation::mkdir:  // walked as make and remove (walk_of)
    case Operation::rmdir:
      break;
  }
  return Visit::stop;
}

Walker::Visit Walker::enter_to_stat(std::size_t end, std::size_t depth, bool inner) {
  // Every directory is looked at by one status call by name in its open parent (which follows
  // no link); one the walk goes into is then opened, an opening of its own.
  const auto t = start();
  const fsys::Status st = fsys::status(descent_.dir(), descent_.relative(end));
  took(Op::stat, t);
  if (!st.error) sink_.did(Op::stat);
  if (const auto w = wrong_directory(st)) return fail_subtree(w->error, depth);
  if (goes_into(depth, inner))
    if (const SystemError e = open_to_go_down(end)) return fail_subtree(e, depth);
  sink_.checked_directory();
  return Visit::go_on;
}

SystemError Walker::open_to_go_down(std::size_t end) {
  const auto t = start();
  const fsys::Opened o = descent_.enter(end, fsys::Use::anchor);
  took(Op::open, t);
  if (!o.error) sink_.did(Op::open);
  return o.error;
}

Walker::Visit Walker::enter_to_reach(std::size_t end, std::size_t depth, bool inner) {
  // The directories are there already (made by a phase before): opened to reach the files,
  // or, with nothing of the walk below them, looked at by name.
  SystemError e;
  if (goes_into(depth, inner)) {
    e = open_to_go_down(end);
  } else {
    const auto t = start();
    const fsys::Status st = fsys::status(descent_.dir(), descent_.relative(end));
    took(Op::stat, t);
    if (!st.error) sink_.did(Op::stat);
    if (const auto w = wrong_directory(st)) e = w->error;
  }
  if (e && op_ == Operation::unlink && e.code == ENOENT) {
    // Removing files: those of a directory that is not there are not there either.
    sink_.not_there(0, files_from(depth));
    return sink_.done(add_sat(directories_from(depth), files_from(depth))) ? Visit::passed
                                                                           : Visit::stop;
  }
  if (e) return fail_subtree(e, depth);
  sink_.checked_directory();
  return Visit::go_on;
}

Walker::Visit Walker::enter_to_rename(std::size_t end, std::size_t depth, bool inner) {
  if (goes_into(depth, inner)) {
    if (const fsys::Opened o = descent_.enter(end, fsys::Use::anchor); o.error)
      return fail_subtree(o.error, depth);
  } else if (depth == static_cast<std::size_t>(plan_.levels) && !rename_and_back(0)) {
    return sink_.done(1) ? Visit::passed : Visit::stop;  // a leaf without files, reported
  }
  sink_.checked_directory();
  return Visit::go_on;
}

bool Walker::rename_and_back(std::int64_t file) {
  // The leaf (or file) at the end of the path, by name in the deepest open directory.
  std::string_view name = descent_.relative(path_.size());
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  const std::string renamed = std::string(name) + ".r";
  const auto rename = [&](std::string_view from, std::string_view to) {
    const auto t = start();
    const fsys::Renamed r = fsys::rename_entry(descent_.dir(), from, to);
    took(Op::rename, t);
    if (!r.error) sink_.did(Op::rename);
    return r;
  };
  const auto report = [&](SystemError e, Problem problem = {}) {
    failed(e, file == 0 ? 1 : 0, file == 0 ? 0 : 1, file, problem);
    sink_.left(Op::rename, 1);
    return false;
  };
  // Only what the plan puts there is renamed: a directory for a leaf, a regular file of the
  // planned size for a file; anything else is reported as checking reports it.
  const auto wrong = [&](const fsys::Status& st) {
    return file == 0 ? wrong_directory(st) : wrong_file(st, plan_.file_size);
  };
  const fsys::Status here = fsys::status(descent_.dir(), name);
  if (const auto w = wrong(here)) {
    // Not there: perhaps left under its other name by a run that was killed between the two;
    // put back first, but only what is the tree's own.
    if (!here.error || wrong(fsys::status(descent_.dir(), renamed)))
      return report(w->error, w->problem);
    if (const fsys::Renamed back = rename(renamed, name); back.error) return report(back.error);
    sink_.found(Op::rename);
  }
  if (const fsys::Renamed there = rename(name, renamed); there.error) return report(there.error);
  if (const fsys::Renamed back = rename(renamed, name); back.error) return report(back.error);
  return true;
}

Walker::Visit Walker::fail_subtree(SystemError e, std::size_t depth) {
  // Making or checking: nothing below it is tried, by this walk or any other (the subtrees of
  // a split are skipped), so it all counts. Removing: walks of the levels below go their own way.
  std::uint64_t directories = 0, files_below = 0;
  if (op_ == Operation::remove) {
    directories = directories_from(depth);
    files_below = files_from(depth);
    sink_.left(Op::rmdir, directories);
    sink_.left(Op::unlink, files_below);
  } else {
    const auto left = static_cast<std::int64_t>(static_cast<std::size_t>(plan_.levels) - depth);
    directories = add_sat(1, directories_below(left, plan_.children));
    files_below = times_sat(leaves_below(left, plan_.children), files());
  }
  // A phase of files alone fails the files; the directories were not its to deal with.
  if (op_ == Operation::unlink) sink_.left(Op::unlink, files_below);
  failed(e, files_alone() ? 0 : directories, files_below);
  return sink_.done(add_sat(directories, files_below)) ? Visit::passed : Visit::stop;
}

Walker::Visit Walker::enter_to_make(std::size_t end, std::size_t depth, bool inner) {
  if (const SystemError e = descent_.shorten(end)) return fail_subtree(e, depth);
  const auto t = start();
  const fsys::Made m = fsys::make_directory(descent_.dir(), descent_.relative(end), false);
  took(Op::mkdir, t);
  if (m.error) return fail_subtree(m.error, depth);
  if (m.found) {
    // Something was there: the walk goes on only when it is a directory itself, never a link,
    // and below it only from it, opened.
    if (const SystemError e = make_sure_of(end, depth, inner)) return fail_subtree(e, depth);
  }
  sink_.made_directory(m.found);
  if (m.found)
    sink_.found(Op::mkdir);
  else
    sink_.did(Op::mkdir);
  return Visit::go_on;
}

Walker::Visit Walker::enter_to_check(std::size_t end, std::size_t depth, std::int64_t index,
                                     bool inner) {
  const Listing& parent = listings_[depth - 1];
  const auto kind = parent.error ? std::nullopt : listed_kind(parent.children, index);
  if (!kind || *kind != fsys::Kind::directory)
    return fail_subtree(parent.error ? parent.error : kind ? not_a_directory : missing, depth);
  // A top of the split's subtrees is listed by the walk of its subtree. A leaf is listed only
  // for its files, or to count what else is in it: that it is a directory, its parent's
  // listing said.
  const bool leaf = depth == static_cast<std::size_t>(plan_.levels);
  if (inner || (leaf && (files() != 0 || sink_.counts_extra()))) {
    const auto t = start();
    if (const fsys::Opened o = descent_.enter(end, fsys::Use::listing); o.error)
      return fail_subtree(o.error, depth);
    list(depth);
    took(Op::list, t);
  }
  sink_.checked_directory();
  return Visit::go_on;
}

Walker::Visit Walker::enter_to_remove(std::size_t end, std::size_t depth, bool inner) {
  if (!goes_into(depth, inner)) {
    // Nothing of the walk's below it: its removal by name in its parent, which follows no link.
    remove_directory(end);
    return sink_.done(1) ? Visit::passed : Visit::stop;
  }
  const fsys::Opened o = descent_.enter(end, fsys::Use::anchor);
  if (!o.error) return Visit::go_on;
  const std::uint64_t below = directories_from(depth) - 1, files_below = files_from(depth);
  if (o.missing) {
    sink_.not_there(below + 1, files_below);
  } else if (o.other) {
    // A link or a file in its place is not the tree's: left, and reported; nothing of the tree
    // can be below it.
    failed(o.error, 1, 0);
    sink_.left(Op::rmdir, 1);
    sink_.not_there(below, files_below);
  } else {
    failed(o.error, below + 1, files_below);  // what is in it can't be reached: all left
    sink_.left(Op::rmdir, below + 1);
    sink_.left(Op::unlink, files_below);
  }
  return sink_.done(add_sat(below + 1, files_below)) ? Visit::passed : Visit::stop;
}

bool Walker::finish(std::size_t end) {
  const std::size_t parent = ends_.empty() || ends_.back() < root_end_ ? root_end_ : ends_.back();
  if (const Descent::Left left = descent_.leave(std::min(parent, end - 1))) {
    // The way back up is lost: reported at the directory it could not return to, and the walk
    // ends here.
    path_.resize(parent);
    failed(left.error, 1, 0, 0, left.moved ? Problem{Problem::moved} : Problem{});
    return false;
  }
  if (op_ == Operation::remove) remove_directory(end);
  return true;
}

void Walker::remove_directory(std::size_t end) {
  path_.resize(end);
  const auto t = start();
  fsys::Removed r = fsys::remove_directory(descent_.dir(), descent_.relative(end));
  took(Op::rmdir, t);
  if (r.gone && files() == 0 && descent_.relative(end).size() > 1) {
    r = remove_renamed(Op::rmdir);
    if (r.error) path_.insert(end - 1, ".r");  // what could not be removed is the renamed one
  }
  if (r.error) {
    failed(r.error, 1, 0);  // left: something else is in it, or in its place
    sink_.left(Op::rmdir, 1);
  } else {
    sink_.removed_directory(r.gone);
    if (r.gone)
      sink_.missing(Op::rmdir, 1);
    else
      sink_.did(Op::rmdir);
  }
}

fsys::Removed Walker::remove_renamed(Op op) {
  // Gone: perhaps under the other name a renaming run that was killed left it with.
  std::string_view name = descent_.relative(path_.size());
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  const std::string renamed = std::string(name) + ".r";
  const auto t = start();
  const fsys::Removed r = op == Op::rmdir ? fsys::remove_directory(descent_.dir(), renamed)
                                          : fsys::remove_file(descent_.dir(), renamed);
  took(op, t);
  return r;
}

void Walker::list(std::size_t depth) {
  Listing& l = listings_[depth];
  l = Listing{};
  const bool leaf = depth == static_cast<std::size_t>(plan_.levels);
  // The first level's names are glued to the root's own when it ends without a separator;
  // then its directory holds other things, which are not counted.
  const std::string_view glued = depth == 0 && plan_.levels != 0
                                     ? std::string_view(plan_.root).substr(root_end_)
                                     : std::string_view();
  struct Context {
    Listing& listing;
    std::string child_prefix;
    bool leaf, count_extra;
    std::uint64_t entries = 0;
  } c{l, std::string(glued) + "w", leaf, glued.empty(), 0};
  l.error = fsys::list_directory(
      descent_.dir(),
      [](void* context, std::string_view name, fsys::Kind kind) {
        auto& k = *static_cast<Context*>(context);
        ++k.entries;
        if (!k.leaf) {
          if (const std::int64_t i = index_after(name, k.child_prefix)) {
            k.listing.children.emplace_back(i, kind);
            return true;
          }
        } else if (const std::int64_t i = index_after(name, "f")) {
          k.listing.files.emplace_back(i, kind);
          return true;
        }
        if (k.count_extra) ++k.listing.extra;
        return true;
      },
      &c);
  sink_.did(Op::list);
  sink_.listed(c.entries);
  std::sort(l.children.begin(), l.children.end());
  std::sort(l.files.begin(), l.files.end());
  // Names the plan gives, but beyond its counts, are not the tree's either.
  const auto beyond = [&](auto& entries, std::int64_t count) {
    const auto it = std::upper_bound(
        entries.begin(), entries.end(), count,
        [](std::int64_t n, const std::pair<std::int64_t, fsys::Kind>& x) { return n < x.first; });
    if (c.count_extra) l.extra += static_cast<std::uint64_t>(entries.end() - it);
    entries.erase(it, entries.end());
  };
  beyond(l.children, leaf ? 0 : plan_.children);
  beyond(l.files, leaf ? plan_.files : 0);
  if (!l.error) sink_.extra(l.extra);
}

void Walker::append_name(std::int64_t index) {
  char digits[20];
  const auto r = std::to_chars(digits, digits + sizeof digits, index);
  path_ += 'w';
  path_.append(digits, r.ptr);
  path_ += fsys::separator();
}

std::span<const std::int64_t> Walker::at(std::int64_t file) {
  at_.assign(prefix_.begin(), prefix_.end());
  for (const std::int64_t n : next_) at_.push_back(n - 1);
  if (file != 0) at_.push_back(file);
  return at_;
}

void Walker::failed(SystemError e, std::uint64_t directories, std::uint64_t files_below,
                    std::int64_t file, Problem problem) {
  sink_.failed(path_, e, directories, files_below, at(file), problem);
}

WalkOf walk_of(const Plan& plan, Operation op) {
  if (op != Operation::mkdir && op != Operation::rmdir) return {plan, op};
  Plan directories = plan;
  directories.files = 0;
  directories.file_size = 0;
  directories.sparse = false;
  return {directories, op == Operation::mkdir ? Operation::make : Operation::remove};
}

bool walks_nothing(const Plan& plan, Operation op) {
  return plan.files <= 0 &&
         (op == Operation::create || op == Operation::read || op == Operation::unlink);
}

void walk_tree(const Plan& given, Operation asked, TreeSink& sink,
               std::span<const std::int64_t> prefix) {
  const auto [plan, op] = walk_of(given, asked);
  if (walks_nothing(plan, op)) return;
  // No children, or a subtree as deep as the tree: nothing at all, not even the root.
  if (plan.levels != 0 &&
      (plan.children <= 0 || prefix.size() >= static_cast<std::size_t>(plan.levels)))
    return;
  const TreeRoot root(plan, op, op == Operation::make && prefix.empty());
  if (root.opened().error) {
    const TreeSize size = measure(plan);
    std::uint64_t directories = size.directories, files = size.files;
    if (plan.levels == 0 && op == Operation::remove) directories = 0;  // the root stays
    if (!prefix.empty()) {
      Plan below = plan;
      below.levels -= static_cast<std::int32_t>(prefix.size());
      const TreeSize part = measure(below);
      directories = part.directories;
      files = part.files;
    }
    root.failed(plan, op, sink, directories, files);
    return;
  }
  const std::string data = file_data(plan);
  Walker w(plan, op, sink, data, root.dir());
  if (plan.levels == 0)
    w.run_root(root.made());
  else
    w.run(prefix);
}
