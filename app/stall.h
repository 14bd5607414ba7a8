// A watch on a walk that makes no progress (a network file system whose server is gone, a link
// down): once no directory or file is done for a while, it says so on standard error, once,
// with the walk's name, this process's rank and host and where each of its workers is; and
// again when the walk goes on. With `abort`, it stops the walk instead: the workers end at
// their next look, and the run ends with what was measured; workers stuck in the system past a
// grace end the process (status 1) where nothing else would.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

#include "command_line.h"

class StallWatch {
 public:
  // `done`: how much the walk has done so far; `stop`: tells its workers to stop. `what`: the
  // walk's name ("remove 2/3"); `rank` and `host`: this process's.
  StallWatch(const StallOptions& options, std::function<std::uint64_t()> done,
             std::function<void()> stop, std::ostream& err, std::string what, std::uint32_t rank,
             std::string host);
  ~StallWatch();  // the walk has ended
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;
  // Whether the walk was stopped for making no progress (--stall-abort).
  bool stopped() const { return stopped_; }

  // How long stuck workers are waited for once the walk was told to stop.
  static constexpr std::chrono::seconds grace{10};

 private:
  void watch();
  std::string where() const;

  const StallOptions options_;
  const std::function<std::uint64_t()> done_;
  const std::function<void()> stop_;
  std::ostream& err_;
  const std::string what_, host_;
  const std::uint32_t rank_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool over_ = false;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};
