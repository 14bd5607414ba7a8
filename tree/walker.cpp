#include "walker.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "base/internal/saturating.h"
#include "counts.h"

std::int32_t n1 = 0;

namespace {

// Files are written from one buffer of this size at most, made once per walk.
constexpr std::uint64_t chunk = 1 << 20;

}  // namespace

std::string file_data(const Plan& plan) {
  std::string data;
  if (plan.files > 0 && plan.file_size != 0 && !plan.sparse) {
    data.resize(static_cast<std::size_t>(std::min(plan.file_size, chunk)));
    std::uint32_t x = 2463534242u;
    for (char& c : data) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
  }
  return data;
}

Walker::Walker(const Plan& plan, Operation op, TreeSink& sink, std::string_view data,
               std::int32_t limit)
    : plan_(plan),
      op_(op),
      sink_(sink),
      limit_(static_cast<std::size_t>(limit < 0 ? plan.levels : limit)),
      path_(plan.root),
      ends_(directory_ends(path_)),
      anchors_(path_, ends_, ends_.empty() ? 0 : ends_.back()),
      data_(data) {}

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

// The kind an index has in a listing; nothing when it is not there.
std::optional<fsys::Kind> find(const std::vector<std::pair<std::int64_t, fsys::Kind>>& entries,
                               std::int64_t index) {
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), index,
      [](const std::pair<std::int64_t, fsys::Kind>& e, std::int64_t i) { return e.first < i; });
  if (it == entries.end() || it->first != index) return std::nullopt;
  return it->second;
}

}  // namespace

void Walker::run(std::span<const std::int64_t> prefix) {
  prefix_ = prefix;
  if (plan_.levels == 0) {
    // The root alone: made, checked, or (removing) left, its files taken away.
    const std::size_t end = path_.size();
    const bool separate = end != 0 && (ends_.empty() || ends_.back() != end);
    if (op_ == Operation::remove && files() == 0) return;  // the root itself is left
    Visit v = Visit::go_on;
    if (op_ == Operation::make) {
      const fsys::Made m = end != 0 ? make(end) : fsys::Made{{}, false, true};
      if (m.error) {
        failed(m.error, 1, files());
        sink_.done(add_sat(1, files()));
        return;
      }
      sink_.dealt_with_directory(m.found);
    } else if (checking()) {
      listings_.resize(1);
      list(end, 0);
      if (listings_[0].error) {
        failed(listings_[0].error, 1, files());
        v = Visit::failed;
      } else {
        sink_.dealt_with_directory(true);
      }
    }
    if (v == Visit::go_on && sink_.done(1)) leaf_files(end, separate);
    return;
  }
  if (plan_.children <= 0) return;
  const auto levels = static_cast<std::size_t>(plan_.levels);
  if (prefix.size() >= limit_) return;
  // The subtree's top directory, made, found or not gone yet.
  for (const std::int64_t index : prefix) {
    append_name(index);
    ends_.push_back(path_.size());
  }
  const std::size_t base = prefix.size();
  if (op_ == Operation::remove && base != 0) {
    // Never into a link: the top is looked at before anything below it goes.
    const fsys::Status top = fsys::status(fsys::current_directory(), path_);
    if (top.error || top.kind != fsys::Kind::directory) return;
  }
  if (checking()) {
    listings_.resize(limit_ + 1);
    // The first level's names are glued to the root's own when it ends without a separator.
    const std::size_t dir = ends_.empty() ? 0 : ends_.back();
    list(base == 0 ? dir : path_.size(), base,
         base == 0 ? std::string_view(path_).substr(dir) : std::string_view());
  }
  // next[k]: the next index among the children at depth base + k + 1 (64 bits: it passes the
  // largest child count).
  std::vector<std::int64_t>& next = next_;
  next.assign(1, 1);
  while (!next.empty()) {
    const std::size_t depth = base + next.size();
    if (next.back() > plan_.children) {
      next.pop_back();
      if (!next.empty()) {
        const std::size_t end = ends_.back();
        ends_.pop_back();
        anchors_.release(ends_.empty() ? 0 : ends_.back());
        if (op_ == Operation::remove) leave(end);
      }
      continue;
    }
    const std::int64_t index = next.back()++;
    path_.resize(depth == 1 ? plan_.root.size() : ends_.back());
    append_name(index);
    const std::size_t end = path_.size();
    const Visit v = enter(end, depth, index);
    if (v != Visit::go_on) {
      // Nothing below a directory that failed or is gone is looked at: its subtree is passed
      // over (and counted as failed with it when making or checking).
      const auto left = static_cast<std::int64_t>(levels - depth);
      const std::uint64_t below = add_sat(1, directories_below(left, plan_.children));
      const std::uint64_t files_below = times_sat(leaves_below(left, plan_.children), files());
      if (!sink_.done(add_sat(below, files_below))) return;
      continue;
    }
    if (!sink_.done(1)) return;
    if (depth < limit_) {
      ends_.push_back(end);
      next.push_back(1);
      if (checking()) list(end, depth);
    } else {
      if (depth == levels) {
        if (checking()) list(end, depth);
        if (!leaf_files(end)) return;
      }
      if (op_ == Operation::remove) leave(end);
    }
  }
}

Walker::Visit Walker::enter(std::size_t end, std::size_t depth, std::int64_t index) {
  // A directory that failed is reported with its whole subtree (counted only then: this runs
  // for every directory).
  const auto fail_subtree = [&](SystemError e) {
    const auto left = static_cast<std::int64_t>(static_cast<std::size_t>(plan_.levels) - depth);
    failed(e, add_sat(1, directories_below(left, plan_.children)),
           times_sat(leaves_below(left, plan_.children), files()));
    return Visit::failed;
  };
  switch (op_) {
    case Operation::make: {
      const fsys::Made m = make(end);
      if (m.error) return fail_subtree(m.error);
      sink_.dealt_with_directory(m.found);
      return Visit::go_on;
    }
    case Operation::check:
    case Operation::verify: {
      const Listing& parent = listings_[depth - 1];
      const auto kind = parent.error ? std::nullopt : find(parent.children, index);
      if (!kind || *kind != fsys::Kind::directory)
        return fail_subtree(parent.error ? parent.error : kind ? not_a_directory : missing);
      sink_.dealt_with_directory(true);
      return Visit::go_on;
    }
    case Operation::remove: {
      // Looked at, never through a link: only a directory of the tree is gone into.
      SystemError e = anchors_.place(end);
      const fsys::Status st =
          e ? fsys::Status{e} : fsys::status(anchors_.dir(), anchors_.relative(end));
      if (st.error) {
        if (st.error.code == ENOENT) {
          sink_.dealt_with_directory(true);  // gone already, and all below it
          return Visit::gone;
        }
        failed(st.error, 1, 0);
        return Visit::failed;
      }
      // Something else in its place is not the tree's: left, and so is the directory above.
      if (st.kind != fsys::Kind::directory) return Visit::gone;
      return Visit::go_on;
    }
  }
  return Visit::failed;
}

void Walker::leave(std::size_t end) {
  path_.resize(end);
  SystemError e = anchors_.place(end);
  const fsys::Removed r =
      e ? fsys::Removed{e} : fsys::remove_directory(anchors_.dir(), anchors_.relative(end));
  if (r.error) {
    failed(r.error, 1, 0);
    return;
  }
  sink_.dealt_with_directory(r.gone);
}

void Walker::list(std::size_t end, std::size_t depth, std::string_view glued) {
  Listing& l = listings_[depth];
  l = Listing{};
  const bool leaf = depth == static_cast<std::size_t>(plan_.levels);
  struct Context {
    Listing& listing;
    std::string child_prefix;
    bool leaf, count_extra;
  } c{l, std::string(glued) + "w", leaf, glued.empty()};
  SystemError e = anchors_.place(end);
  if (!e)
    e = fsys::list_directory(
        anchors_.dir(), anchors_.relative(end),
        [](void* context, std::string_view name, fsys::Kind kind) {
          auto& k = *static_cast<Context*>(context);
          if (!k.leaf) {
            if (const std::int64_t i = index_after(name, k.child_prefix)) {
              k.listing.children.emplace_back(i, kind);
              return;
            }
          } else if (const std::int64_t i = index_after(name, "f")) {
            k.listing.files.emplace_back(i, kind);
            return;
          }
          if (k.count_extra) ++k.listing.extra;
        },
        &c);
  l.error = e;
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
  if (!e) sink_.extra(l.extra);
}

void Walker::append_name(std::int64_t index) {
  char digits[20];
  const auto r = std::to_chars(digits, digits + sizeof digits, index);
  path_ += 'w';
  path_.append(digits, r.ptr);
  path_ += '\\';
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

bool Walker::leaf_files(std::size_t end, bool separate) {
  const Listing* listing =
      checking() ? &listings_[static_cast<std::size_t>(std::max(plan_.levels, 0))] : nullptr;
  for (std::int64_t i = 1; i <= plan_.files; ++i) {
    path_.resize(end);
    if (separate) path_ += '\\';
    path_ += 'f';
    char digits[20];
    path_.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
    bool stop = false;
    switch (op_) {
      case Operation::make:
        make_file(i, stop);
        break;
      case Operation::check:
      case Operation::verify:
        check_file(i, *listing);
        break;
      case Operation::remove:
        remove_file(i);
        break;
    }
    if (stop || !sink_.done(1)) return false;
  }
  path_.resize(end);
  return true;
}

void Walker::make_file(std::int64_t i, bool& stop) {
  fsys::Written w{anchors_.place(path_.size())};
  if (!w.error)
    w = fsys::make_file(
        anchors_.dir(), anchors_.relative(path_.size()), plan_.file_size, plan_.sparse, data_,
        {[](void* sink) { return static_cast<TreeSink*>(sink)->stop_now(); }, &sink_});
  if (w.error) {
    failed(w.error, 0, 1, i);
  } else if (w.cut_short) {
    stop = true;  // stopped: neither made nor done
  } else {
    sink_.dealt_with_file(w.found);
  }
}

void Walker::check_file(std::int64_t i, const Listing& listing) {
  const auto kind = listing.error ? std::nullopt : find(listing.files, i);
  if (!kind) {
    failed(listing.error ? listing.error : missing, 0, 1, i);
    return;
  }
  if (*kind != fsys::Kind::regular) {
    failed({}, 0, 1, i, {Problem::not_regular});
    return;
  }
  SystemError e = anchors_.place(path_.size());
  const fsys::Status st =
      e ? fsys::Status{e} : fsys::status(anchors_.dir(), anchors_.relative(path_.size()));
  if (st.error) {
    failed(st.error, 0, 1, i);
    return;
  }
  if (st.kind != fsys::Kind::regular) {
    failed({}, 0, 1, i, {Problem::not_regular});
    return;
  }
  if (st.size != plan_.file_size) {
    failed({}, 0, 1, i, {Problem::wrong_size, st.size, plan_.file_size});
    return;
  }
  if (op_ != Operation::verify || plan_.file_size == 0) {
    sink_.dealt_with_file(true);
    return;
  }
  // The bytes: what wtree writes (its data over and over), or holes' zeros for sparse files.
  struct Compare {
    std::string_view data;
    bool sparse;
    std::uint64_t at = 0;
    std::optional<std::uint64_t> differs;
  } c{data_, plan_.sparse, 0, std::nullopt};
  if (buffer_.empty()) buffer_.resize(1 << 20);
  e = fsys::read_file(
      anchors_.dir(), anchors_.relative(path_.size()), buffer_,
      [](void* context, std::string_view bytes) {
        auto& k = *static_cast<Compare*>(context);
        for (std::size_t j = 0; j < bytes.size(); ++j) {
          const std::uint64_t n = k.at + j;
          const char want = k.sparse ? '\0' : k.data[static_cast<std::size_t>(n % k.data.size())];
          if (bytes[j] != want) {
            k.differs = n;
            return false;
          }
        }
        k.at += bytes.size();
        return true;
      },
      &c);
  if (e) {
    failed(e, 0, 1, i);
  } else if (c.differs) {
    failed({}, 0, 1, i, {Problem::wrong_data, *c.differs});
  } else if (c.at != plan_.file_size) {
    failed({}, 0, 1, i, {Problem::wrong_size, c.at, plan_.file_size});
  } else {
    sink_.dealt_with_file(true);
  }
}

void Walker::remove_file(std::int64_t i) {
  SystemError e = anchors_.place(path_.size());
  const fsys::Removed r =
      e ? fsys::Removed{e} : fsys::remove_file(anchors_.dir(), anchors_.relative(path_.size()));
  if (r.error) {
    failed(r.error, 0, 1, i);
    return;
  }
  sink_.dealt_with_file(r.gone);
}

void walk_tree(const Plan& plan, Operation op, TreeSink& sink,
               std::span<const std::int64_t> prefix) {
  const std::string data = file_data(plan);
  Walker w(plan, op, sink, data);
  w.run(prefix);
}

Failures dfs(std::int32_t levels, std::string path, Ticker ticker) {
  TreeSink sink(ticker);
  make_tree({levels, n1, std::move(path)}, sink);
  return sink.failures();
}
