// One walk of a planned tree, or of one subtree of it, that makes, checks, verifies, looks at
// (stat), renames or removes it: depth first, in ascending index order, from the root's open
// directory down, never through a link.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "descent.h"
#include "tree/order.h"
#include "tree/walk.h"

// Files are written and read in chunks of this size at most, from one buffer made once a walk.
inline constexpr std::uint64_t file_chunk = 1 << 20;

// The kind an index has in a listing sorted by index; nothing when it is not there.
std::optional<fsys::Kind> listed_kind(
    const std::vector<std::pair<std::int64_t, fsys::Kind>>& entries, std::int64_t index);

// What keeps an entry the system describes as `st` from being what the plan wants there: the
// system's error, another kind, or, for a file, another size than `size`. Nothing when it is
// the plan's.
struct Wrong {
  SystemError error;
  Problem problem;
};
std::optional<Wrong> wrong_directory(const fsys::Status& st);
std::optional<Wrong> wrong_file(const fsys::Status& st, std::uint64_t size);

// What files are written from: real data that no file system takes for zeros to leave out, the
// same in every file; empty when nothing is written.
std::string file_data(const Plan& plan);

// Whether the files of a root made alone need a separator after it (it ends without one).
bool files_apart(const Plan& plan);
// Where the root's own directory ends in the root as given: the root itself with 0 levels (and
// the separator the walk puts before its files), else the directory the first names go in.
std::size_t root_end(const Plan& plan);

// The open directory that walks of `plan` start from: the root's own directory, where the names
// of the first level go (the root itself with 0 levels), reached as the system finds it, links
// and all: the root is the user's. When `make`, it is made first, with what is missing above it.
class TreeRoot {
 public:
  TreeRoot(const Plan& plan, Operation op, bool make);
  ~TreeRoot();
  TreeRoot(const TreeRoot&) = delete;
  TreeRoot& operator=(const TreeRoot&) = delete;

  const fsys::Opened& opened() const { return opened_; }
  fsys::Dir dir() const { return opened_.dir; }
  bool made() const { return made_; }  // it was not there before

  // Reports what a walk of `plan` was to deal with when its root could not be reached:
  // `directories` and `files`, failed when making or checking, not there when removing (nothing,
  // or no directory, stands at the root).
  void failed(const Plan& plan, Operation op, TreeSink& sink, std::uint64_t directories,
              std::uint64_t files) const;

 private:
  fsys::Opened opened_;
  bool made_ = false;
};

// The stat operation in a random order: the entries `order(first)` .. `order(last - 1)` of
// `entries`, each looked at alone with one call, by its path from the root's directory `root`
// (links in the places of the directories above it are not passed over: those places are
// entries too, reported as no directories). Reported as checking reports them.
void look_at_entries(const Plan& plan, TreeSink& sink, fsys::Dir root, const Entries& entries,
                     const Shuffle& order, std::uint64_t first, std::uint64_t last);

class Walker {
 public:
  // `data`: what files are written from, file_data(plan), made once for many walks. `root`:
  // TreeRoot's directory. The walk goes down to depth `limit` (the plan's levels when negative):
  // directories there are dealt with but not gone into, unless they are the tree's leaves.
  Walker(const Plan& plan, Operation op, TreeSink& sink, std::string_view data, fsys::Dir root,
         std::int32_t limit = -1);
  // Its thread no longer walks: nothing left to say where it is.
  ~Walker();
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // The tree, or with a `prefix` of child indices the subtree below the directory they name
  // (made, or found by a walk of the levels above), reached from the root without a link.
  void run(std::span<const std::int64_t> prefix);
  // The root alone, with 0 levels: counted, and its files made, checked or removed. `made`:
  // TreeRoot made it.
  void run_root(bool made);

 private:
  // What a listing says of the names the plan gives in one directory.
  struct Listing {
    SystemError error;  // it could not be listed: everything in it is missing, for this reason
    std::vector<std::pair<std::int64_t, fsys::Kind>> children, files;  // by index, ascending
    std::uint64_t extra = 0;  // entries that the plan does not name
  };
  // How a directory of the tree stands once reached: there, to go on with (into it, or to its
  // files); passed, dealt with and counted already (failed, removed, not there, left); or the
  // walk must stop (Ctrl-C, or the way back up is lost).
  enum class Visit { go_on, passed, stop };

  void append_name(std::int64_t index);
  bool checking() const { return op_ == Operation::check || op_ == Operation::verify; }
  std::uint64_t files() const {
    return plan_.files > 0 ? static_cast<std::uint64_t>(plan_.files) : 0;
  }
  // Whether the walk goes into the directory at `depth`: it has directories of the walk below
  // it (`inner`), or the plan's files.
  bool goes_into(std::size_t depth, bool inner) const {
    return inner || (depth == static_cast<std::size_t>(plan_.levels) && files() != 0);
  }
  // The directory path_[0, end), which the walk did not make, made sure of: opened when the
  // walk goes into it (which no link passes), else looked at by name in its open parent. Why
  // it is not a directory of the tree, or nothing.
  SystemError make_sure_of(std::size_t end, std::size_t depth, bool inner);
  // Where the directory dealt with stands in the tree, or its file number `file`.
  std::span<const std::int64_t> at(std::int64_t file = 0);
  // The directories from `depth` down that this walk deals with (its limit), and the files in
  // them: what a directory at `depth` stands for.
  std::uint64_t directories_from(std::size_t depth) const;
  std::uint64_t files_from(std::size_t depth) const;

  // The top of the subtree, reached from the root one name after another; false when it can't
  // be (reported).
  bool reach_top();
  void walk_below();
  // The directory path_[0, end) at `depth`, index `index` among its siblings; `inner`: the walk
  // goes below it.
  Visit enter(std::size_t end, std::size_t depth, std::int64_t index, bool inner);
  Visit enter_to_make(std::size_t end, std::size_t depth, bool inner);
  Visit enter_to_check(std::size_t end, std::size_t depth, std::int64_t index, bool inner);
  Visit enter_to_remove(std::size_t end, std::size_t depth, bool inner);
  Visit enter_to_stat(std::size_t end, std::size_t depth, bool inner);
  Visit enter_to_rename(std::size_t end, std::size_t depth, bool inner);
  // create, read, unlink: the directory on the way to the files, which a phase before made.
  Visit enter_to_reach(std::size_t end, std::size_t depth, bool inner);
  // Goes into the directory path_[0, end), an opening counted as such.
  SystemError open_to_go_down(std::size_t end);
  // Whether the walk deals with files alone (create, read, unlink): the directories are not
  // its to make, check or remove, and are not counted in its failures. Whether it counts its
  // openings of directories: in the phases that go down to look
  // or to deal with files, where they are calls of their own beside the phase's kind.
  bool files_alone() const {
    return op_ == Operation::create || op_ == Operation::read || op_ == Operation::unlink;
  }
  bool counts_openings() const {
    return op_ == Operation::stat || op_ == Operation::create || op_ == Operation::read ||
           op_ == Operation::unlink;
  }
  // Renames the leaf or file at the end of the path (file number `file`, 0 for a leaf) to its
  // name with ".r" and back, putting back first one that a killed run left renamed (counted as
  // the rename's `found`). Only an entry of the planned kind is renamed or put back; false when
  // it was reported instead.
  bool rename_and_back(std::int64_t file);
  // Removes the entry at the end of the path under its renamed name, when its own is gone.
  fsys::Removed remove_renamed(Op op);
  void stat_file(std::int64_t i);
  // Reported with everything below it that the walk was to deal with.
  Visit fail_subtree(SystemError e, std::size_t depth);
  // Once what is below path_[0, end) is done: its open directories closed, and, removing, it is
  // removed. False when the walk must stop.
  bool finish(std::size_t end);
  void remove_directory(std::size_t end);
  // The files of the leaf path_[0, end), which exists. False once the walk must stop.
  bool leaf_files(std::size_t end);
  void make_file(std::int64_t i, bool& stop);  // `stop`: cut short by Ctrl-C
  void check_file(std::int64_t i, const Listing& listing, bool& stop);
  // Reads the file `name` in the deepest open directory and compares its bytes.
  void verify_file(std::int64_t i, std::string_view name, bool& stop);
  void remove_file(std::int64_t i);
  // Lists the deepest open directory into listings_[depth] (the names of the children at
  // depth + 1, glued after the root's own name for the first level).
  void list(std::size_t depth);
  void failed(SystemError e, std::uint64_t directories, std::uint64_t files_below,
              std::int64_t file = 0, Problem problem = {});

  // A call of `op` begun at `start` has ended now: its latency, when the walk times its calls.
  std::int64_t start() const { return sink_.timed() ? TreeSink::now() : 0; }
  void took(Op op, std::int64_t start) {
    if (sink_.timed()) sink_.took(op, start);
  }

  const Plan& plan_;
  const Operation op_;
  TreeSink& sink_;
  const std::size_t limit_;
  std::string path_;                      // what is dealt with, as the user would write it
  std::vector<std::size_t> ends_;         // ends of the directories above it, ascending
  const std::size_t root_end_;            // path_[0, root_end_): the root's own directory
  Descent descent_;                       // the open directories on the way
  std::string_view data_;                 // what files are written from, chunk by chunk
  std::span<const std::int64_t> prefix_;  // the subtree's top directory
  std::vector<std::int64_t> next_;        // see walk_below()
  std::vector<std::int64_t> at_;          // the place of a failure, formed when one is reported
  std::vector<Listing> listings_;         // checking: the listing of each directory on the path
  std::string buffer_;                    // checking: what a file is read into
  std::size_t told_ = 0;                  // bytes of path_ that whereabouts has as they are
};
