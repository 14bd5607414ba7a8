// How a walk reaches the directories below a tree's root: from the root's open directory, one
// name at a time, never through a link, each act on a name relative to an open directory.
//
// The walk's path names what it deals with; the open directories along it are the anchors,
// the root's own directory first (opened by whoever started the walk: the root is the user's,
// links and all). Checking and removing open every directory they go into: the deepest anchor
// is the parent of what they act on. Making opens only what it finds already there (so that
// nothing is made below a link that stands in a directory's place) and, on long paths, a
// directory it has just made, so that no path handed to the system is long: a fresh tree costs
// one call a directory.
//
// At most a few anchors stay open: the shallowest are closed (their identity noted) and, when
// the walk comes back up to one, it is reached again by climbing ("..") from the one below and
// must be the same directory, or the walk is told rather than led elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal/fs.h"
#include "base/system_error.h"

class Descent {
 public:
  // `path` is the walk's path and `ends` the ends of the directories above what it deals with
  // (ascending), both kept up to date by the walk; `root` is the open directory that
  // path_[0, root_end) names, which stays the caller's.
  Descent(const std::string& path, const std::vector<std::size_t>& ends, fsys::Dir root,
          std::size_t root_end);
  ~Descent() { close_all(); }
  Descent(const Descent&) = delete;
  Descent& operator=(const Descent&) = delete;

  // The deepest open directory, and path_[0, end) relative to it.
  fsys::Dir dir() const { return anchors_.back().dir; }
  std::string_view relative(std::size_t end) const { return between(anchors_.back().at, end); }

  // Opens directories on the way down to path_[0, end) until the path from the deepest one is
  // short. They are ones the walk has just made, opened without following a link all the same.
  SystemError shorten(std::size_t end);
  // Opens path_[0, end), below the deepest open directory, without following a link, and makes
  // it the deepest.
  fsys::Opened enter(std::size_t end, fsys::Use use);
  // Closes the open directories deeper than path_[0, keep). When the deepest one left was
  // closed to keep few open, it is reached again by climbing: `moved` when what the climb
  // arrives at is not the directory that was left there (moved or swapped meanwhile). Either
  // failure leaves no way on: the walk must stop.
  struct Left {
    SystemError error;
    bool moved = false;
    explicit operator bool() const { return error || moved; }
  };
  Left leave(std::size_t keep);

 private:
  struct Anchor {
    std::size_t at;  // the anchor is the directory path_[0, at)
    fsys::Dir dir;   // while open
    bool open;
    fsys::Identity identity;  // noted when it was closed to keep few open
  };

  std::string_view between(std::size_t from, std::size_t to) const {
    return std::string_view(path_).substr(from, to - from);
  }
  fsys::Opened push(std::size_t end, fsys::Use use);
  void keep_few(std::size_t most);
  void close_all();

  const std::string& path_;
  const std::vector<std::size_t>& ends_;
  const fsys::Limits limits_;
  std::vector<Anchor> anchors_;  // the root's directory first, then deeper and deeper
  std::size_t first_open_ = 1;   // anchors_[i] is open for i = 0 and i >= first_open_
};
