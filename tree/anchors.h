// The directories a walk holds open and gives its paths relative to, so that no path handed to
// the system is long, whatever the depth.
//
// Paths are given to the system relative to the deepest open directory, the anchor, and the
// current directory is the first anchor. Wide trees never leave it. When the path from the
// anchor grows past the system's relative limit, the walk opens a directory on the way down and
// goes on from there, choosing the shallowest one that leaves a short path, so that one open
// serves as many directories as it can. Anchors go at the root's own directory or below it;
// inside the root only when one call can't take the whole root (then hop by hop). To keep few
// open at once, the shallowest of a long run are closed, and opened again when the walk comes
// back up to them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal/fs.h"
#include "base/system_error.h"

class Anchors {
 public:
  // `path` is the walk's path, `ends` the ends of the directories above what it deals with
  // (ascending), both kept up to date by the walk; `root_dir` is the end of the root's own
  // directory (0: the current one).
  Anchors(const std::string& path, const std::vector<std::size_t>& ends, std::size_t root_dir);
  ~Anchors() { release(0); }
  Anchors(const Anchors&) = delete;
  Anchors& operator=(const Anchors&) = delete;

  // Makes the anchor one from which path_[0, end) is a short path (a directory on the way that
  // is missing is made).
  SystemError place(std::size_t end);
  // The anchor, and path_[0, end) relative to it.
  fsys::Dir dir() const { return top().dir; }
  std::string_view relative(std::size_t end) const { return between(top().at, end); }
  // Makes path_[0, end) relative to the anchor, and the missing directories above it.
  fsys::Made make_here(std::size_t end);
  // Closes the anchors deeper than path_[0, keep).
  void release(std::size_t keep);

 private:
  struct Anchor {
    std::size_t at;  // the anchor is the directory path_[0, at)
    fsys::Dir dir;
    bool open;
  };

  std::string_view between(std::size_t from, std::size_t to) const {
    return std::string_view(path_).substr(from, to - from);
  }
  const Anchor& top() const { return anchors_.back(); }
  std::size_t end_before(std::size_t end) const;
  std::size_t choose(std::size_t end) const;
  SystemError push_anchor(std::size_t b);
  SystemError reopen();
  void keep_open(std::size_t last, std::size_t most);
  void close(std::size_t k);

  const std::string& path_;
  const std::vector<std::size_t>& ends_;
  const std::size_t root_dir_;
  const fsys::Limits limits_;
  std::vector<Anchor> anchors_;  // the current directory first, then deeper and deeper
  std::size_t first_open_ = 1;   // anchors_[i] is open for i = 0 and i >= first_open_
};
