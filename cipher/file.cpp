// The file container: one envelope per file. The input is read straight into a working area
// at its place in the envelope (for an output that is replaced, the output's own new file,
// mapped), the passes run there in place, and the area is then delivered to the output
// (flushed and renamed over it, or written into it). Nothing is copied on the way, and a
// failure leaves the output as it was and no file behind.
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/message.h"
#include "cipher/command.h"
#include "cipher/jami.h"
#include "cipher_platform.h"
#include "cipher_texts.h"
#include "file_layout.h"
#include "hex_reader.h"
#include "kernels.h"
#include "progress.h"
#include "rounds.h"

namespace {

namespace os = jami_platform;
using jami_command::End;
using jami_detail::ProgressLine;

using jami_detail::envelope_growth;
using jami_detail::first_guess;
using jami_detail::text_offset;
// At most this much per read, so that the progress line moves and the thread that makes the
// pages ahead (see Preparer) soon knows where the reads are.
constexpr std::size_t read_step = std::size_t{8} << 20;

void report(const std::string& line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

// An open input, closed on every way out.
class Input {
 public:
  // Opens `in`; false after the message when it can't be opened.
  bool open(const End& in, bool quiet) {
    if (in.standard) {
      handle_ = os::standard_input();
      return true;
    }
    const SystemError e = os::open_for_reading(in.path, handle_);
    if (!e) {
      owned_ = true;
      return true;
    }
    if (!quiet) report(message(jami_text::cannot_open_input, {in.path, describe(e)}));
    return false;
  }
  ~Input() { close(); }
  // Done with it: an input that is also the output must be closed before the output is
  // replaced (Windows refuses to replace an open file).
  void close() {
    if (owned_) os::close(handle_);
    owned_ = false;
  }
  os::Handle handle() const { return handle_; }
  std::size_t known_size() const { return os::known_size(handle_); }

 private:
  os::Handle handle_{};
  bool owned_ = false;
};

// The progress line of one conversion, shown once the file proves large (and standard error
// is a terminal).
class Progress {
 public:
  explicit Progress(bool wanted) : line_(std::cerr), wanted_(wanted) {}
  void size_is(std::uint64_t bytes) {
    if (wanted_ && !line_.shown() && bytes >= ProgressLine::worth_showing &&
        os::standard_error_is_terminal())
      line_.show();
  }
  void phase(std::string name, std::uint64_t total) { line_.phase(std::move(name), total); }
  void at(std::uint64_t done) { line_.at(done); }
  void clear() { line_.clear(); }
  // For the platform's long steps: nothing when no line is shown, so that they run whole.
  os::Reporter reporter() {
    if (!line_.shown()) return {};
    return {[](void* self, std::uint64_t done) { static_cast<Progress*>(self)->at(done); }, this};
  }
  // The passes: one phase over all of them, named after the one running.
  jami_detail::PassHook passes(std::size_t size) {
    size_ = size;
    line_.phase(message(jami_text::phase_pass, {"1", std::to_string(jami_detail::passes)}),
                std::uint64_t{size} * jami_detail::passes);
    return {[](void* self, int done) {
              auto& p = *static_cast<Progress*>(self);
              if (done < jami_detail::passes)
                p.line_.rename(
                    message(jami_text::phase_pass,
                            {std::to_string(done + 1), std::to_string(jami_detail::passes)}));
              p.line_.at(std::uint64_t{p.size_} * static_cast<unsigned>(done));
            },
            this};
  }

 private:
  ProgressLine line_;
  bool wanted_;
  std::size_t size_ = 0;
};

// The first touch of a new page can cost more than the copy into it (a virtual machine whose
// host takes back the guest's free memory pays a host fault for each), and a read from a pipe
// that stops to make pages holds the pipe's writer up. So a second thread makes the pages a
// little ahead of the reads; never far ahead, so that under a tight memory limit they are not
// evicted again before the reads reach them.
class Preparer {
 public:
  // Pages for the bytes [from, to), as the reads come near them.
  Preparer(const os::WorkArea& area, std::size_t from, std::size_t to) : reached_(from) {
    if (!os::makes_pages_ahead || to < from + jami_detail::pages_ahead_from) return;
    try {
      helper_ = std::thread([this, &area, from, to] { run(area, from, to); });
    } catch (const std::system_error&) {
      // No thread to be had: the reads make the pages.
    }
  }
  Preparer(const Preparer&) = delete;
  Preparer& operator=(const Preparer&) = delete;
  // Stops the thread: before the area may move.
  ~Preparer() {
    if (!helper_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    moved_.notify_one();
    helper_.join();
  }

  // The reads have come to `at`.
  void reading_at(std::size_t at) {
    if (!helper_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      reached_ = at;
    }
    moved_.notify_one();
  }

 private:
  static constexpr std::size_t step = std::size_t{4} << 20;

  void run(const os::WorkArea& area, std::size_t made, std::size_t to) {
    while (made < to) {
      std::size_t start;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        moved_.wait(lock, [&] { return stop_ || made < reached_ + jami_detail::pages_ahead; });
        if (stop_) return;
        start = made > reached_ ? made : reached_;
      }
      const std::size_t end = to - start > step ? start + step : to;
      if (start < end) area.ready(start, end - start);
      made = end;
    }
  }

  std::mutex mutex_;
  std::condition_variable moved_;
  std::size_t reached_;
  bool stop_ = false;
  std::thread helper_;
};

// How reading into an area ended: the count read, or what failed.
struct Filled {
  std::size_t count = 0;
  SystemError input_error;  // reading the input
  os::Outcome area_error;   // growing the area
};

// Reads all of `input` into `area` from byte `at` on, growing the area by doubling, and
// leaves room for `spare` bytes behind what was read.
Filled fill(const Input& input, os::WorkArea& area, std::size_t at, std::size_t spare,
            Progress& progress) {
  Filled f;
  const std::size_t known = input.known_size();
  progress.size_is(known);
  progress.phase(jami_text::phase_reading, known);
  std::optional<Preparer> preparer;
  preparer.emplace(area, at, area.capacity() - spare);
  for (;;) {
    const std::size_t end = at + f.count;
    SystemError error;
    std::size_t got;
    if (end + spare < area.capacity()) {
      const std::size_t room = area.capacity() - spare - end;
      preparer->reading_at(end);
      got = os::read_some(input.handle(), reinterpret_cast<char*>(area.data() + end),
                          room < read_step ? room : read_step, error);
    } else {
      // Full: the area grows only if the input goes on (a file of the size known ahead
      // ends here).
      char probe;
      got = os::read_some(input.handle(), &probe, 1, error);
      if (got != 0) {
        preparer.reset();  // done with the pages before they move
        if ((f.area_error = area.grow(2 * area.capacity())).error) return f;
        area.data()[end] = static_cast<std::uint8_t>(probe);
        preparer.emplace(area, end + 1, area.capacity() - spare);
      }
    }
    if (error) {
      f.input_error = error;
      return f;
    }
    if (got == 0) return f;
    f.count += got;
    progress.size_is(f.count);
    progress.at(f.count);
  }
}

const char* failure_text(bool encrypt) {
  return encrypt ? jami_text::encrypt_error : jami_text::decrypt_error;
}

// The message for an area that could not be had or grown: the output's new file failing to
// get its room is a write error; anything else is memory.
std::string area_problem(bool encrypt, const std::string& output, const os::Outcome& o) {
  return o.opened ? message(jami_text::cannot_write_output, {output, describe(o.error)})
                  : message(failure_text(encrypt), {describe(o.error)});
}

bool convert(bool encrypt, const End& in, const End& out, bool show) {
  try {
    Progress progress(show);
    Input input;
    if (!input.open(in, false)) return false;
    const std::size_t known = input.known_size();
    os::WorkArea area;
    if (const os::Outcome o = area.open_for_output(
            out.path, out.standard, known != 0 ? known + envelope_growth : first_guess);
        o.error) {
      report(area_problem(encrypt, out.path, o));
      return false;
    }
    area.give_back_old(input.handle());
    const Filled f = fill(input, area, encrypt ? text_offset : 0,
                          encrypt ? envelope_growth - text_offset : 0, progress);
    input.close();
    if (f.input_error || f.area_error.error) {
      progress.clear();
      report(f.input_error
                 ? message(jami_text::cannot_read_input, {in.path, describe(f.input_error)})
                 : area_problem(encrypt, out.path, f.area_error));
      return false;
    }
    if (f.count == 0) {
      report(jami_text::input_empty);
      return false;
    }
    std::size_t size = f.count + envelope_growth;
    if (encrypt) {
      jami_detail::encrypt_buffer(area.data(), f.count, progress.passes(size));
    } else if ((size = jami_detail::decrypt_buffer(area.data(), f.count,
                                                   progress.passes(f.count))) == 0) {
      progress.clear();
      report(jami_text::tampered);
      return false;
    }
    if (out.standard) std::cout.flush();  // what the stream holds goes first
    progress.phase(jami_text::phase_writing, size);
    const os::Outcome d = area.deliver(size, progress.reporter());
    progress.clear();
    if (!d.error) return true;
    report(message(d.opened ? jami_text::cannot_write_output : jami_text::cannot_open_output,
                   {out.path, describe(d.error)}));
    return false;
  } catch (const std::exception& e) {
    report(message(failure_text(encrypt), {e.what()}));
    return false;
  }
}

// An area of scratch with all of `in` read into it from `at` on; false after the message
// (none when `quiet`).
bool read_scratch(const End& in, os::WorkArea& area, std::size_t at, std::size_t spare,
                  bool encrypt, bool quiet, Filled& f) {
  Input input;
  if (!input.open(in, quiet)) return false;
  const std::size_t known = input.known_size();
  if (const SystemError e = area.open_scratch(known != 0 ? known + at + spare : first_guess)) {
    if (!quiet) report(message(failure_text(encrypt), {describe(e)}));
    return false;
  }
  Progress none(false);
  f = fill(input, area, at, spare, none);
  if (!f.input_error && !f.area_error.error) return true;
  if (!quiet)
    report(f.input_error ? message(jami_text::cannot_read_input, {in.path, describe(f.input_error)})
                         : message(failure_text(encrypt), {describe(f.area_error.error)}));
  return false;
}

bool write_standard(const std::uint8_t* data, std::size_t size) {
  const os::Outcome w = os::write_standard_output({reinterpret_cast<const char*>(data), size});
  if (!w.error) return true;
  report(message(jami_text::cannot_write_output, {"-", describe(w.error)}));
  return false;
}

}  // namespace

bool jami::encryptFile(const std::string& in, const std::string& out) {
  return convert(true, {in}, {out}, false);
}

bool jami::decryptFile(const std::string& in, const std::string& out) {
  return convert(false, {in}, {out}, false);
}

bool jami::isEncryptedFileValid(const std::string& path) {
  return jami_command::is_encrypted_file_valid(End{path});
}

namespace jami_command {

bool encrypt_file(const End& in, const End& out) { return convert(true, in, out, true); }

bool decrypt_file(const End& in, const End& out) { return convert(false, in, out, true); }

bool is_encrypted_file_valid(const End& in) {
  try {
    os::WorkArea area;
    Filled f;
    return read_scratch(in, area, 0, 0, false, true, f) && f.count != 0 &&
           jami_detail::decrypt_buffer(area.data(), f.count) != 0;
  } catch (...) {
    return false;
  }
}

bool encrypt_to_hex_line(const End& in, std::string_view when_empty) {
  try {
    os::WorkArea area;
    Filled f;
    if (!read_scratch(in, area, text_offset, envelope_growth - text_offset, true, false, f))
      return false;
    if (f.count == 0) {
      report(std::string(when_empty));
      return false;
    }
    jami_detail::encrypt_buffer(area.data(), f.count);
    std::cout.flush();
    // The hex text a piece at a time: never the whole of it in memory.
    constexpr std::size_t piece = std::size_t{1} << 19;
    std::string hex(2 * piece, '\0');
    const std::size_t size = f.count + envelope_growth;
    for (std::size_t at = 0; at < size; at += piece) {
      const std::size_t len = size - at < piece ? size - at : piece;
      jami_detail::best_kernels().to_hex(area.data() + at, len, hex.data());
      if (!write_standard(reinterpret_cast<const std::uint8_t*>(hex.data()), 2 * len)) return false;
    }
    return write_standard(reinterpret_cast<const std::uint8_t*>(os::line_end),
                          std::strlen(os::line_end));
  } catch (const std::exception& e) {
    report(message(jami_text::encrypt_error, {e.what()}));
    return false;
  }
}

bool decrypt_hex_text(const End& in) {
  try {
    Input input;
    if (!input.open(in, false)) return false;
    const std::size_t known = input.known_size();
    os::WorkArea area;
    if (const SystemError e = area.open_scratch(known != 0 ? known / 2 + 1 : first_guess)) {
      report(message(jami_text::decrypt_error, {describe(e)}));
      return false;
    }
    // The text a piece at a time, decoded straight into the area.
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::string text(piece, '\0');
    jami_detail::HexReader reader;
    std::size_t made = 0;
    while (!reader.spoilt()) {
      SystemError error;
      const std::size_t got = os::read_some(input.handle(), text.data(), piece, error);
      if (error) {
        report(message(jami_text::cannot_read_input, {in.path, describe(error)}));
        return false;
      }
      if (got == 0) break;
      const std::size_t need = made + jami_detail::HexReader::most_bytes(got);
      if (need > area.capacity()) {
        const os::Outcome g = area.grow(need > 2 * area.capacity() ? need : 2 * area.capacity());
        if (g.error) {
          report(message(jami_text::decrypt_error, {describe(g.error)}));
          return false;
        }
      }
      made += reader.feed(text.data(), got, area.data() + made);
    }
    const std::size_t n = reader.complete() ? jami_detail::decrypt_buffer(area.data(), made) : 0;
    if (n == 0) {
      report(jami_text::not_a_cipher_text);
      return false;
    }
    std::cout.flush();
    return write_standard(area.data(), n);
  } catch (const std::exception& e) {
    report(message(jami_text::decrypt_error, {e.what()}));
    return false;
  }
}

std::optional<std::string> read_all(const End& in) {
  os::WorkArea area;
  Filled f;
  if (!read_scratch(in, area, 0, 0, false, false, f)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(area.data()), f.count);
}

bool write_all(const End& out, std::string_view bytes) {
  os::WorkArea area;
  os::Outcome o = area.open_for_output(out.path, out.standard, bytes.size());
  if (!o.error) {
    if (!bytes.empty()) std::memcpy(area.data(), bytes.data(), bytes.size());
    if (out.standard) std::cout.flush();
    o = area.deliver(bytes.size(), {});
    if (!o.error) return true;
  }
  report(message(o.opened ? jami_text::cannot_write_output : jami_text::cannot_open_output,
                 {out.path, describe(o.error)}));
  return false;
}

bool write_line(const End& out, std::string_view text) {
  std::string line(text);
  line += os::line_end;
  return write_all(out, line);
}

}  // namespace jami_command
