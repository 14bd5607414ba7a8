#include "stall.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "base/message.h"
#include "shown.h"
#include "tree/whereabouts.h"
#include "wtree_texts.h"

StallWatch::StallWatch(const StallOptions& options, std::ostream& err, std::uint32_t rank,
                       std::string host)
    : options_(options), err_(err), rank_(rank), host_(std::move(host)) {
  if (options_.after_s != 0) thread_ = std::thread([this] { watch(); });
}

StallWatch::~StallWatch() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    over_ = true;
  }
  woken_.notify_all();
  thread_.join();
}

void StallWatch::begin(std::string what, std::function<std::uint64_t()> done,
                       std::function<void()> stop) {
  std::lock_guard lock(mutex_);
  walking_ = true;
  what_ = std::move(what);
  done_ = std::move(done);
  stop_ = std::move(stop);
  last_ = 0;
  since_ = std::chrono::steady_clock::now();
  said_ = stopped_ = false;
}

bool StallWatch::end() {
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    walking_ = false;
    done_ = {};
    stop_ = {};
    stopped = stopped_;
  }
  woken_.notify_all();
  return stopped;
}

std::string StallWatch::where() const {
  std::string places;
  for (const std::string& p : whereabouts::all()) {
    if (!places.empty()) places += text::stall_separator;
    places += shown_path(p, fsys::text_encoding());
  }
  return places.empty() ? std::string(text::stall_nowhere) : places;
}

void StallWatch::watch() {
  using clock = std::chrono::steady_clock;
  const auto after = std::chrono::seconds(options_.after_s);
  // Looked at often enough to say it within a tenth of the time, or a second.
  const auto tick = std::min<clock::duration>(after / 10, std::chrono::seconds(1));
  std::unique_lock lock(mutex_);
  while (!woken_.wait_for(lock, tick, [this] { return over_; })) {
    if (!walking_) continue;
    const std::uint64_t done = done_();
    const auto now = clock::now();
    if (done != last_) {
      if (said_) {
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(now - since_).count();
        err_ << message(text::stall_resumed, {what_, std::to_string(idle)}) << std::endl;
      }
      said_ = false;
      last_ = done;
      since_ = now;
      continue;
    }
    if (said_ || now - since_ < after) continue;
    said_ = true;
    err_ << message(
                options_.abort ? text::stall_stopping : text::stalled,
                {what_, std::to_string(options_.after_s), std::to_string(rank_), host_, where()})
         << std::endl;
    if (!options_.abort) continue;
    stopped_ = true;
    stop_();
    // Workers stuck inside a call that the system does not return from can't be stopped: the
    // process ends rather than hang for good.
    if (woken_.wait_for(lock, grace, [this] { return over_ || !walking_; })) continue;
    err_ << message(text::stall_stuck, {std::to_string(grace.count())}) << std::endl;
    std::_Exit(1);
  }
}
