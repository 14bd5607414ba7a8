// Reading an input into a working area: a chunk at a time, straight to its place, with the
// area's pages made a little ahead of the reads.
#include "reading.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "file_layout.h"

namespace jami_detail {

namespace os = jami_platform;
using jami_command::Failed;
using jami_command::Failure;

static_assert(jami_command::passes == jami_detail::passes);

namespace {

// At most this much per read, so that the progress moves and the thread that makes the pages
// ahead (see Preparer) soon knows where the reads are.
constexpr std::size_t read_step = std::size_t{8} << 20;

// The first touch of a new page can cost more than the copy into it (a virtual machine whose
// host takes back the guest's free memory pays a host fault for each), and a read from a pipe
// that stops to make pages holds the pipe's writer up. So a second thread makes the pages a
// little ahead of the reads; never far ahead, so that under a tight memory limit they are not
// evicted again before the reads reach them.
class Preparer {
 public:
  // Pages for the bytes [from, to), as the reads come near them.
  Preparer(const os::WorkArea& area, std::size_t from, std::size_t to) : reached_(from) {
    if (!os::makes_pages_ahead || to < from + pages_ahead_from) return;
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
        moved_.wait(lock, [&] { return stop_ || made < reached_ + pages_ahead; });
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

}  // namespace

SystemError Input::open(const jami_command::End& in) {
  if (in.standard) {
    handle_ = os::standard_input();
    return {};
  }
  const SystemError e = os::open_for_reading(in.path, handle_);
  owned_ = !e;
  return e;
}

void Input::close() {
  if (owned_) os::close(handle_);
  owned_ = false;
}

PassHook Watch::passes(std::size_t size) {
  size_ = size;
  pass_ = 1;
  step(jami_command::Step::pass, std::uint64_t{size} * jami_detail::passes);
  return {[](void* self, int done) {
            auto& w = *static_cast<Watch*>(self);
            if (done < jami_detail::passes) w.pass_ = done + 1;
            w.at(std::uint64_t{w.size_} * static_cast<unsigned>(done));
          },
          this};
}

Filled fill(const Input& input, os::WorkArea& area, std::size_t at, std::size_t spare,
            Watch& watch) {
  Filled f;
  watch.step(jami_command::Step::reading, input.known_size());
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
    watch.at(f.count);
  }
}

Failure area_failure(const std::string& output, const os::Outcome& o) {
  if (!o.scratch_dir.empty()) return {Failed::no_scratch, o.scratch_dir, o.error, {}};
  if (o.opened) return {Failed::write_output, output, o.error, {}};
  return {Failed::working, {}, o.error, {}};
}

}  // namespace jami_detail
