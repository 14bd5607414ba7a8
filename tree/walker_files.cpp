// The walk's files: their data, and each file of a leaf made, checked, verified, looked at,
// renamed, read or removed.
#include <algorithm>
#include <cerrno>
#include <charconv>

#include "walker.h"

// Empty when no file needs written bytes: no files, size zero, or sparse. Otherwise at most
// file_chunk bytes from a generator with a fixed start, so each call with the same plan gives the
// same data and verifying can compare files against it.
std::string file_data(const Plan& plan) {
  std::string data;
  if (plan.files > 0 && plan.file_size != 0 && !plan.sparse) {
    data.resize(static_cast<std::size_t>(std::min(plan.file_size, file_chunk)));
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

// Walks f1, f2 and so on up to plan_.files in the leaf whose path is the first end bytes of path_.
// False means the walk is to stop, and path_ then still holds the last file's name; on true it is
// cut back to end.
bool Walker::leaf_files(std::size_t end) {
  // Only check_file is given the listing, so checking() must hold for check and verify, or the
  // pointer dereferenced there is null.
  const Listing* listing =
      checking() ? &listings_[static_cast<std::size_t>(std::max(plan_.levels, 0))] : nullptr;
  for (std::int64_t i = 1; i <= plan_.files; ++i) {
    // Drops the previous file's name, along with the ".r" that remove_file may have added to it.
    path_.resize(end);
    path_ += 'f';
    // The largest 64-bit count has 19 digits, so to_chars always has room and its error needs no
    // look.
    char digits[20];
    path_.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
    bool stop = false;
    switch (op_) {
      case Operation::make:
        make_file(i, stop);
        break;
      case Operation::check:
      case Operation::verify:
        check_file(i, *listing, stop);
        break;
      case Operation::remove:
        remove_file(i);
        break;
      case Operation::stat:
        stat_file(i);
        break;
      case Operation::rename:
        if (rename_and_back(i)) sink_.checked_file();
        break;
      case Operation::create:
        make_file(i, stop);
        break;
      case Operation::read:
        verify_file(i, descent_.relative(path_.size()), stop);
        break;
      case Operation::unlink:
        remove_file(i);
        break;
      case Operation::mkdir:  // walked as make and remove, without files (walk_of)
      case Operation::rmdir:
        break;
    }
    // stop is tested first, so a file cut short is not counted as done.
    if (stop || !sink_.done(1)) return false;
  }
  path_.resize(end);
  return true;
}

void Walker::make_file(std::int64_t i, bool& stop) {
  // An error from shorten starts off w, so the create is skipped and the file is reported as
  // failed below.
  fsys::Written w{descent_.shorten(path_.size())};
  const auto t = start();
  if (!w.error)
    w = fsys::make_file(
        descent_.dir(), descent_.relative(path_.size()), plan_.file_size, plan_.sparse, data_,
        {[](void* sink) { return static_cast<TreeSink*>(sink)->stop_now(); }, &sink_});
  // A file's create, writes and close are one call, timed as one: the create, with the bytes
  // it wrote.
  const bool wrote = !w.error && !w.cut_short && !w.found && !plan_.sparse && plan_.file_size;
  took(Op::create, t);
  if (w.error) {
    failed(w.error, 0, 1, i);
  } else if (w.cut_short) {
    stop = true;  // stopped: neither made nor done
  } else {
    sink_.made_file(w.found);
    if (w.found) {
      sink_.found(Op::create);
    } else {
      sink_.did(Op::create, 1, wrote ? plan_.file_size : 0);
    }
  }
}

void Walker::check_file(std::int64_t i, const Listing& listing, bool& stop) {
  // An unreadable listing fails each file with the listing's own error; a name absent from a good
  // listing fails as ENOENT.
  const auto kind = listing.error ? std::nullopt : listed_kind(listing.files, i);
  if (!kind) {
    failed(listing.error ? listing.error : SystemError{ENOENT}, 0, 1, i);
    return;
  }
  if (*kind != fsys::Kind::regular) {
    failed({}, 0, 1, i, {Problem::not_regular});
    return;
  }
  const std::string_view name = descent_.relative(path_.size());
  // Verifying reads the file whole: its length is its size, so it needs no look first.
  if (op_ == Operation::verify && plan_.file_size != 0) return verify_file(i, name, stop);
  // Reached for check, and for verify of empty files, where there are no bytes to compare and the
  // status is enough.
  const auto t = start();
  const fsys::Status st = fsys::status(descent_.dir(), name);
  took(Op::stat, t);
  if (!st.error) sink_.did(Op::stat);
  if (const auto w = wrong_file(st, plan_.file_size)) return failed(w->error, 0, 1, i, w->problem);
  if (op_ != Operation::verify || plan_.file_size == 0) {
    sink_.checked_file();
    return;
  }
  verify_file(i, name, stop);
}

// Uses no listing, unlike check_file: whether the file is there is learned from the status call
// itself.
void Walker::stat_file(std::int64_t i) {
  const auto t = start();
  const fsys::Status st = fsys::status(descent_.dir(), descent_.relative(path_.size()));
  took(Op::stat, t);
  if (!st.error) sink_.did(Op::stat);
  if (const auto w = wrong_file(st, plan_.file_size)) return failed(w->error, 0, 1, i, w->problem);
  sink_.checked_file();
}

void Walker::verify_file(std::int64_t i, std::string_view name, bool& stop) {
  // The bytes: what wtree writes (its data over and over), or holes' zeros for sparse files;
  // Ctrl-C is looked at between chunks.
  struct Compare {
    std::string_view data;
    bool sparse;
    TreeSink& sink;
    // Offset of the current chunk's first byte, and so also the count of bytes already found
    // right.
    std::uint64_t at = 0;
    std::optional<std::uint64_t> differs;
    bool stopped = false;
  } c{data_, plan_.sparse, sink_, 0, std::nullopt, false};
  // Sized at the first file read, then reused for the later ones.
  if (buffer_.empty()) buffer_.resize(file_chunk);
  const auto t = start();
  const SystemError e = fsys::read_file(
      descent_.dir(), name, buffer_,
      [](void* context, std::string_view bytes) {
        auto& k = *static_cast<Compare*>(context);
        if (k.sparse) {
          const auto nonzero = bytes.find_first_not_of('\0');
          if (nonzero != std::string_view::npos) {
            // Offset in the file, not the chunk: with at 4096 and the nonzero byte at 10, 4106 is
            // reported.
            k.differs = k.at + nonzero;
            return false;
          }
        } else {
          for (std::size_t j = 0; j < bytes.size(); ++j) {
            const std::uint64_t n = k.at + j;
            // The data repeats, so the offset wraps: with 4 bytes of data, file offset 10 is
            // compared with data[2].
            if (bytes[j] != k.data[static_cast<std::size_t>(n % k.data.size())]) {
              k.differs = n;
              return false;
            }
          }
        }
        // Added before the stop check, so a stopped read still counts this chunk; a chunk with a
        // wrong byte is never added.
        k.at += bytes.size();
        if (k.sink.stop_now()) {
          k.stopped = true;
          return false;
        }
        return true;
      },
      &c);
  took(Op::read, t);
  if (!e) sink_.did(Op::read, 1, c.at);
  // Asked before e, so a stop asked for by the user is not reported as a failed file, whatever
  // read_file returned for it.
  if (c.stopped) {
    stop = true;  // neither checked nor done
  } else if (e) {
    failed(e, 0, 1, i);
  } else if (c.differs) {
    failed({}, 0, 1, i, {Problem::wrong_data, 0, 0, *c.differs});
  } else if (c.at != plan_.file_size) {
    // All bytes read were right, but the file ends early or runs on: 60 bytes where 100 were
    // planned gives wrong_size with 60 and 100.
    failed({}, 0, 1, i, {Problem::wrong_size, c.at, plan_.file_size, 0});
  } else {
    sink_.checked_file();
  }
}

void Walker::remove_file(std::int64_t i) {
  const auto t = start();
  fsys::Removed r = fsys::remove_file(descent_.dir(), descent_.relative(path_.size()));
  took(Op::unlink, t);
  if (r.gone) {
    // The file may still bear its renamed name, so that is tried before calling it missing. The
    // result replaces r: gone now means neither name was there.
    r = remove_renamed(Op::unlink);
    // The failure concerns the renamed file, so path_ is made to name that one before failed is
    // called.
    if (r.error) path_ += ".r";
  }
  if (r.error) {
    failed(r.error, 0, 1, i);
    sink_.left(Op::unlink, 1);
    return;
  }
  sink_.removed_file(r.gone);
  if (r.gone)
    sink_.missing(Op::unlink, 1);
  else
    sink_.did(Op::unlink);
}
