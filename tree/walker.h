// One walk of a planned tree, or of one subtree of it, that makes, checks or removes it: depth
// first, in ascending index order, relative to open directories at any depth.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anchors.h"
#include "tree/walk.h"

// What files are written from: real data that no file system takes for zeros to leave out, the
// same in every file; empty when nothing is written.
std::string file_data(const Plan& plan);

class Walker {
 public:
  // `data`: what files are written from, file_data(plan), made once for many walks. The walk
  // goes down to depth `limit` (the plan's levels when negative): directories there are dealt
  // with but not gone into, unless they are the tree's leaves.
  Walker(const Plan& plan, Operation op, TreeSink& sink, std::string_view data,
         std::int32_t limit = -1);

  // The tree, or with a `prefix` of child indices the subtree below the directory they name
  // (made, or found by a walk of the levels above).
  void run(std::span<const std::int64_t> prefix);

 private:
  // What a listing says of the names the plan gives in one directory.
  struct Listing {
    SystemError error;  // it could not be listed: everything in it is missing, for this reason
    std::vector<std::pair<std::int64_t, fsys::Kind>> children, files;  // by index, ascending
    std::uint64_t extra = 0;  // entries that the plan does not name
  };
  // How a directory of the tree stands once dealt with.
  enum class Visit { go_on, failed, gone };

  void append_name(std::int64_t index);
  bool checking() const { return op_ == Operation::check || op_ == Operation::verify; }
  std::uint64_t files() const {
    return plan_.files > 0 ? static_cast<std::uint64_t>(plan_.files) : 0;
  }
  // Where the directory dealt with stands in the tree, or its file number `file`.
  std::span<const std::int64_t> at(std::int64_t file = 0);

  // The directory path_[0, end) at `depth`, index `index` among its siblings: made, looked up in
  // its parent's listing, or looked at before it is emptied.
  Visit enter(std::size_t end, std::size_t depth, std::int64_t index);
  // After what is below it: removed.
  void leave(std::size_t end);
  // The files of the leaf path_[0, end), which exists; `separate`: the path lacks the separator
  // that puts them inside it (a root alone). False once the walk must stop.
  bool leaf_files(std::size_t end, bool separate = false);
  void make_file(std::int64_t i, bool& stop);  // `stop`: cut short by Ctrl-C
  void check_file(std::int64_t i, const Listing& listing);
  void remove_file(std::int64_t i);
  // Lists the directory path_[0, end) into listings_[depth] (the names of the children at
  // depth + 1, `glued` after the root's own name for the first level).
  void list(std::size_t end, std::size_t depth, std::string_view glued = {});
  void failed(SystemError e, std::uint64_t directories, std::uint64_t files_below,
              std::int64_t file = 0, Problem problem = {});

  fsys::Made make(std::size_t end) {
    if (const SystemError e = anchors_.place(end)) return {e};
    return anchors_.make_here(end);
  }

  const Plan& plan_;
  const Operation op_;
  TreeSink& sink_;
  const std::size_t limit_;
  std::string path_;                      // what is dealt with, as the user would write it
  std::vector<std::size_t> ends_;         // ends of the directories above it, ascending
  Anchors anchors_;                       // what paths are given relative to
  std::string_view data_;                 // what files are written from, chunk by chunk
  std::span<const std::int64_t> prefix_;  // the subtree's top directory
  std::vector<std::int64_t> next_;        // see run()
  std::vector<std::int64_t> at_;          // the place of a failure, formed when one is reported
  std::vector<Listing> listings_;         // checking: the listing of each directory on the path
  std::string buffer_;                    // checking: what a file is read into
};
