#include "live.h"

#include <cstdio>

#include "picture.h"

void LiveCounts::begin(std::string phase, std::uint32_t iteration) {
  std::lock_guard lock(mutex_);
  phase_ = std::move(phase);
  iteration_ = iteration;
  for (std::size_t k = 0; k < op_kinds; ++k) {
    counts_[k].store(0, std::memory_order_relaxed);
    bytes_[k].store(0, std::memory_order_relaxed);
  }
}

LiveCounts::Sample LiveCounts::sample() const {
  // The counts read under the lock that begin() resets them under: a sample is all of one
  // phase, never the next one's counts under this one's name.
  Sample s;
  std::lock_guard lock(mutex_);
  s.phase = phase_;
  s.iteration = iteration_;
  for (std::size_t k = 0; k < op_kinds; ++k) {
    s.counts[k] = counts_[k].load(std::memory_order_relaxed);
    s.bytes[k] = bytes_[k].load(std::memory_order_relaxed);
  }
  return s;
}

LiveCsv::LiveCsv(AppendedFile* file, Picture* picture, const LiveCounts& counts,
                 std::chrono::milliseconds interval, std::string run)
    : file_(file), picture_(picture), run_(std::move(run)), counts_(counts), interval_(interval) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stop_; })) write_sample();
  });
}

LiveCsv::~LiveCsv() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  write_sample();
}

void LiveCsv::sample_now() {
  std::lock_guard lock(mutex_);
  write_sample();
}

void LiveCsv::write_sample() {
  const auto now = std::chrono::steady_clock::now();
  const LiveCounts::Sample s = counts_.sample();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double span = std::chrono::duration<double>(now - last_time_).count();
  // Rates over the interval: counts that went back to 0 began a new phase.
  const bool same_phase = s.phase == last_.phase && s.iteration == last_.iteration;
  std::string rows;
  Picture::Sample sample{elapsed, s.phase, s.iteration, {}};
  for (std::size_t k = 0; k < op_kinds; ++k) {
    if (s.counts[k] == 0 && s.bytes[k] == 0) continue;
    const std::uint64_t before = same_phase && last_.counts[k] <= s.counts[k] ? last_.counts[k] : 0;
    const std::uint64_t bytes_before =
        same_phase && last_.bytes[k] <= s.bytes[k] ? last_.bytes[k] : 0;
    const double rate = span > 0 ? static_cast<double>(s.counts[k] - before) / span : 0.0;
    sample.rate[k] = rate;
    const double mib_rate =
        span > 0 ? static_cast<double>(s.bytes[k] - bytes_before) / 1048576.0 / span : 0.0;
    rows += run_ + ',' + csv_number(elapsed) + ',' + s.phase + ',' + std::to_string(s.iteration) +
            ',' + op_name(static_cast<Op>(k)) + ',' + std::to_string(s.counts[k]) + ',' +
            std::to_string(s.bytes[k]) + ',' + csv_number(rate) + ',' + csv_number(mib_rate) + '\n';
  }
  if (file_ != nullptr) file_->append(rows);
  if (picture_ != nullptr && !s.phase.empty()) picture_->add(sample);
  last_ = s;
  last_time_ = now;
}
