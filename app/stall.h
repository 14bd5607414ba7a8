// A watch on the walks of a run that make no progress (a network file system whose server is
// gone, a link down): once a walk has done no directory or file for a while, it says so on
// standard error, once, with the walk's name, this process's rank and host and where each of
// its workers is; and again when the walk goes on. With `abort`, it stops the walk instead: the
// workers end at their next look, and the run ends with what was measured; workers stuck in
// the system past a grace end the process (status 1) where nothing else would. One thread for
// the whole run, watching each walk between begin() and end().
#pragma once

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
  // `rank` and `host`: this process's, for what it says.
  StallWatch(const StallOptions& options, std::ostream& err, std::uint32_t rank, std::string host);
  ~StallWatch();
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  // A walk named `what` ("remove 2/3") begins: `done` tells how much it has done so far, `stop`
  // tells its workers to stop.
  void begin(std::string what, std::function<std::uint64_t()> done, std::function<void()> stop);
  // It has ended: whether it was stopped for making no progress (--stall-abort).
  bool end();

  // How long stuck workers are waited for once the walk was told to stop.
  static constexpr std::chrono::seconds grace{10};

 private:
  void watch();
  std::string where() const;

  const StallOptions options_;
  std::ostream& err_;
  const std::uint32_t rank_;
  const std::string host_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool over_ = false;
  // The walk watched now, under the lock.
  bool walking_ = false;
  std::string what_;
  std::function<std::uint64_t()> done_;
  std::function<void()> stop_;
  std::uint64_t last_ = 0;
  std::chrono::steady_clock::time_point since_;
  bool said_ = false, stopped_ = false;
  std::thread thread_;
};
