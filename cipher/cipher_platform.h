// Inside the cipher: the file container's needs of the operating system, as plain functions
// and one class. Either the platform_posix_*.cpp or the platform_windows_*.cpp files are
// linked, one file per job (platform_posix.h and platform_windows.h say which). Every
// error is the system's own (errno, GetLastError()), so that describe() gives the system's
// words for it; that is why no file here goes through the C runtime's streams.
//
// Inputs are read through a handle, a chunk at a time, straight into a working area: for an
// output, the output's own new file, mapped. The passes run there, and the area is then
// delivered to the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace jami_platform {

// How an operation on a file went: done (no error), or the system's error and whether the
// output was open by then (its new file made, or the output itself opened), which tells
// "cannot open" and "cannot write" apart.
struct Outcome {
  SystemError error;
  bool opened = false;
  // An area larger than memory may hold needed a temporary file, and none could be made in
  // this directory (the last one tried): `error` says why.
  std::string scratch_dir = {};
};

// The error of a path that names nothing at all (the empty path).
SystemError no_such_path();

// A file open for reading, or a standard stream: a descriptor on POSIX systems, a HANDLE on
// Windows.
using Handle = std::intptr_t;

// Opens the file at `path` for reading, bytes unchanged.
SystemError open_for_reading(const std::string& path, Handle& handle);
void close(Handle handle);  // a handle from open_for_reading
Handle standard_input();
// The size of the open file when the system knows it ahead (a regular file), else 0.
std::size_t known_size(Handle handle);
// Reads at most `room` bytes into `to`: how many it read, 0 at the end of the input and on
// failure, which sets `error`.
std::size_t read_some(Handle handle, char* to, std::size_t room, SystemError& error);
// All of `data` to standard output, bytes unchanged.
Outcome write_standard_output(std::string_view data);
bool standard_error_is_terminal();

// Told how many bytes a long step has done so far (for the progress line); may be empty.
struct Reporter {
  void (*call)(void* context, std::uint64_t done) = nullptr;
  void* context = nullptr;
  void operator()(std::uint64_t done) const {
    if (call != nullptr) call(context, done);
  }
};

// A working area that is never delivered lives in a temporary file, in the system's temporary
// directory or else beside the output; only when neither can be made is it memory, and then no
// larger than this: a file larger than memory fails with the reason instead of being killed.
constexpr std::size_t memory_share = std::size_t{64} << 20;

// Whether WorkArea::ready() does anything here.
extern const bool makes_pages_ahead;

// Where an output's bytes are made: a working area of memory, grown on demand, and how it
// reaches the output.
//
// An output is replaced atomically when it is a regular file with one link, in a directory we
// may write, whose owner, group, mode and extended attributes the new file can carry (a
// symbolic link: the same for its target, in the target's directory), and when it does not
// exist yet. Then the area is the output's new file beside it: unnamed until complete where
// the system allows, its space reserved ahead, mapped; delivering flushes it to disk and
// renames it over the output. Every other output (a device, a pipe, a socket, a hard-linked
// file, another user's file, a file in a directory we may not write, a descriptor of ours,
// standard output) is written in place once the whole area is ready: the area is then an
// unnamed temporary file of the system's, or memory.
class WorkArea {
 public:
  WorkArea() = default;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  ~WorkArea();  // discards what was not delivered; nothing is left behind

  // An area of at least `size` bytes for the output at `path` (standard output when
  // `standard`). A problem with the output itself (a missing directory, a directory, a file
  // that may not be written) is kept and reported by deliver(), so that problems of the
  // input are told first. An error here: `opened` when the output's new file could not get
  // its room (a full disk), otherwise no area could be had (memory, or mapping it).
  Outcome open_for_output(const std::string& path, bool standard, std::size_t size);
  // An area of at least `size` bytes that is never delivered: a temporary file, or memory
  // up to memory_share.
  Outcome open_scratch(std::size_t size);
  // At least `size` bytes, those held kept (the area may move). `opened` as above.
  Outcome grow(std::size_t size);

  // Has the pages of bytes [from, from + size) made ahead of the writes into them, bytes
  // unchanged, where the system can (see makes_pages_ahead). May run on a second thread while
  // the rest of the area is written, but never while the area grows.
  void ready(std::size_t from, std::size_t size) const;

  // When this area replaces a file whose cached pages are all clean and that is not `input`,
  // lets the system have those pages back before the area's own are made: they are then made
  // from memory just freed rather than memory the system has long left alone (on a virtual
  // machine that may have given it back to its host), and replacing a file never holds both
  // in the cache. Only the cache goes: the old file is as it was until deliver().
  void give_back_old(Handle input) const;

  std::uint8_t* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Puts the first `size` bytes into the output: flushed and renamed over it, or written into
  // it. `progress` is told of the bytes flushed or written. On failure the output is as it
  // was (when replaced) and the new file is gone.
  Outcome deliver(std::size_t size, Reporter progress);

 private:
  enum class Kind { none, replace, in_place, descriptor, refused };

  Outcome map(std::size_t size);
  Outcome scratch(std::size_t size);
  Outcome memory_beyond_share() const { return {scratch_error_, false, scratch_dir_}; }
  void release();
  Outcome deliver_in_place(std::size_t size, Reporter progress);
  Outcome deliver_replacement(std::size_t size, Reporter progress);
  // POSIX: gives the unnamed new file a name beside the output.
  SystemError name_the_new_file(int fd, int dir);

  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  Handle file_ = -1;                     // the file behind the area; -1: anonymous memory
  [[maybe_unused]] Handle section_ = 0;  // Windows: the file-mapping object
  Kind kind_ = Kind::none;
  SystemError refused_;     // Kind::refused: why the output can't be written
  Handle descriptor_ = -1;  // Kind::descriptor: where the bytes go
  std::string path_;        // the output as given (in place)
  // POSIX, Kind::replace: the directory where the new file goes, which every name below is
  // relative to (so that no path made here is longer than the output's), and the output's
  // name in it.
  [[maybe_unused]] Handle dir_handle_ = -1;
  std::string base_;
  std::string temp_;  // the new file's visible name, while it has one
  std::string old_;   // POSIX, Kind::replace: the file replaced, when there is one
  [[maybe_unused]] std::uint64_t old_dev_ = 0, old_ino_ = 0;  // and which file it was
  // Windows: the output (absolute, when replaced) and the new file's name, in the wide form
  // that the system's calls take.
  [[maybe_unused]] std::wstring wide_path_, wide_temp_;
  // A scratch area in memory: why no temporary file could be made, and where.
  SystemError scratch_error_;
  std::string scratch_dir_;
  std::string beside_;  // a file written in place: its directory, the second place for scratch
  int guard_id_ = -1;   // POSIX: the new file's guard, while it has a visible name
  bool output_file_ = false;  // the area is the output's new file (its errors are "cannot write")
  [[maybe_unused]] bool existed_ = false;  // Windows, Kind::replace: an old file to replace
};

// The end of a line of text in this system's files and streams.
extern const char line_end[];

}  // namespace jami_platform
