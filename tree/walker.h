// One walk that makes a planned tree, or one subtree of it: depth first, in ascending index
// order, each directory with one system call while its path is short, its files right after a
// leaf.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "anchors.h"
#include "tree/walk.h"

// What files are written from: real data that no file system takes for zeros to leave out, the
// same in every file; empty when nothing is written.
std::string file_data(const Plan& plan);

class Walker {
 public:
  // `data`: what files are written from, file_data(plan), made once for many walks.
  Walker(const Plan& plan, TreeSink& sink, std::string_view data);

  // Makes the tree, or with a `prefix` of child indices the subtree below the directory they
  // name, which exists already.
  void run(std::span<const std::int64_t> prefix);

 private:
  void append_name(std::int64_t index);
  std::uint64_t files() const {
    return plan_.files > 0 ? static_cast<std::uint64_t>(plan_.files) : 0;
  }
  // Where the directory being made stands in the tree, or its file number `file`.
  std::span<const std::int64_t> at(std::int64_t file = 0);
  // The files of the leaf path_[0, end), which exists; `separate`: the path lacks the separator
  // that puts them inside it (a root made alone). False once the walk must stop.
  bool make_files(std::size_t end, bool separate = false);
  // Makes the directory path_[0, end), and the missing directories above it.
  fsys::Made make(std::size_t end) {
    if (const SystemError e = anchors_.place(end)) return {e};
    return anchors_.make_here(end);
  }

  const Plan& plan_;
  TreeSink& sink_;
  std::string path_;                      // the directory being made, as the user would write it
  std::vector<std::size_t> ends_;         // ends of the directories above it, ascending
  Anchors anchors_;                       // what paths are given relative to
  std::string_view data_;                 // what files are written from, chunk by chunk
  std::span<const std::int64_t> prefix_;  // the subtree's top directory
  std::vector<std::int64_t> next_;        // see run()
  std::vector<std::int64_t> at_;          // the place of a failure, formed when one is reported
};
