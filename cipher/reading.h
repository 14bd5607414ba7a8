// Inside the cipher: reading an input into a working area, for every front end of the file
// container (reading.cpp), and telling an observer how a long conversion goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/command.h"
#include "cipher_platform.h"
#include "rounds.h"

namespace jami_detail {

// An open input, closed on every way out.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() { close(); }
  // Opens `in`: the system's error when it can't be opened.
  SystemError open(const jami_command::End& in);
  // Done with it: an input that is also the output must be closed before the output is
  // replaced (Windows refuses to replace an open file).
  void close();
  jami_platform::Handle handle() const { return handle_; }
  std::size_t known_size() const { return jami_platform::known_size(handle_); }

 private:
  jami_platform::Handle handle_{};
  bool owned_ = false;
};

// The observer of one conversion, with the platform's long steps and the passes reported to it.
class Watch {
 public:
  explicit Watch(jami_command::Observer observer = {}) : observer_(observer) {}
  void step(jami_command::Step step, std::uint64_t total) {
    step_ = step;
    total_ = total;
    at(0);
  }
  void at(std::uint64_t done) const {
    if (observer_.call != nullptr) observer_.call(observer_.context, step_, pass_, done, total_);
  }
  jami_platform::Reporter reporter() {
    if (observer_.call == nullptr) return {};
    return {[](void* self, std::uint64_t done) { static_cast<Watch*>(self)->at(done); }, this};
  }
  // The passes over `size` bytes: one count over all of them.
  PassHook passes(std::size_t size);

 private:
  jami_command::Observer observer_;
  jami_command::Step step_ = jami_command::Step::reading;
  int pass_ = 0;
  std::uint64_t total_ = 0;
  std::size_t size_ = 0;
};

// How reading into an area ended: the count read, or what failed.
struct Filled {
  std::size_t count = 0;
  SystemError input_error;            // reading the input
  jami_platform::Outcome area_error;  // growing the area
};

// Reads all of `input` into `area` from byte `at` on, growing the area by doubling, and
// leaves room for `spare` bytes behind what was read.
Filled fill(const Input& input, jami_platform::WorkArea& area, std::size_t at, std::size_t spare,
            Watch& watch);

// The failure of an area that could not be had or grown: the output's new file failing to get
// its room is a write error; no temporary file for an area beyond memory's share is its own;
// anything else is memory.
jami_command::Failure area_failure(const std::string& output, const jami_platform::Outcome& o);

}  // namespace jami_detail
