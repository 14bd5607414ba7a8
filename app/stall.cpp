#include "stall.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "base/message.h"
#include "shown.h"
#include "tree/whereabouts.h"
#include "wtree_texts.h"

StallWatch::StallWatch(const StallOptions& options, std::function<std::uint64_t()> done,
                       std::function<void()> stop, std::ostream& err, std::string what,
                       std::uint32_t rank, std::string host)
    : options_(options),
      done_(std::move(done)),
      stop_(std::move(stop)),
      err_(err),
      what_(std::move(what)),
      host_(std::move(host)),
      rank_(rank) {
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
  std::uint64_t last = done_();
  auto since = clock::now();
  bool said = false;
  std::unique_lock lock(mutex_);
  while (!woken_.wait_for(lock, tick, [this] { return over_; })) {
    const std::uint64_t now_done = done_();
    const auto now = clock::now();
    if (now_done != last) {
      if (said) {
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
        err_ << message(text::stall_resumed, {what_, std::to_string(idle)}) << std::endl;
      }
      said = false;
      last = now_done;
      since = now;
      continue;
    }
    if (said || now - since < after) continue;
    said = true;
    const std::string seconds = std::to_string(options_.after_s);
    err_ << message(options_.abort ? text::stall_stopping : text::stalled,
                    {what_, seconds, std::to_string(rank_), host_, where()})
         << std::endl;
    if (!options_.abort) continue;
    stopped_ = true;
    stop_();
    // Workers that are stuck inside a call the system never returns from can't be stopped:
    // the process ends rather than hang for good.
    if (woken_.wait_for(lock, grace, [this] { return over_; })) return;
    err_ << message(text::stall_stuck, {std::to_string(grace.count())}) << std::endl;
    std::_Exit(1);
  }
}
