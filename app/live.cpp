#include "live.h"

#include <algorithm>

#include "picture.h"

void LiveCounts::begin(std::string phase, std::uint32_t iteration) {
  std::lock_guard lock(mutex_);
  phase_ = std::move(phase);
  iteration_ = iteration;
  began_ = std::chrono::steady_clock::now();
  if (!calls_)
    calls_ =
        std::make_unique<std::array<std::array<std::atomic<std::uint64_t>, buckets>, op_kinds>>();
  for (std::size_t k = 0; k < op_kinds; ++k) {
    counts_[k].store(0, std::memory_order_relaxed);
    bytes_[k].store(0, std::memory_order_relaxed);
    for (std::atomic<std::uint64_t>& n : (*calls_)[k]) n.store(0, std::memory_order_relaxed);
  }
}

LiveCounts::Calls LiveCounts::calls() const {
  Calls c;
  std::lock_guard lock(mutex_);
  if (!calls_) return c;  // no walk yet
  for (std::size_t k = 0; k < op_kinds; ++k) {
    c[k].resize(buckets);
    for (std::size_t b = 0; b < buckets; ++b)
      c[k][b] = (*calls_)[k][b].load(std::memory_order_relaxed);
  }
  return c;
}

namespace {

// The latency percentiles of the calls between two readings of the buckets (`before` empty:
// from none), in microseconds: empty fields when there were none.
std::string percentiles(const std::vector<std::uint64_t>& now,
                        const std::vector<std::uint64_t>& before) {
  Histogram h;
  std::size_t first = now.size(), last = 0;
  for (std::size_t b = 0; b < now.size(); ++b) {
    const std::uint64_t was = b < before.size() && before[b] <= now[b] ? before[b] : 0;
    if (now[b] == was) continue;
    h.add_bucket(b, now[b] - was);
    first = std::min(first, b);
    last = b;
  }
  if (h.count() == 0) return ",,,";
  h.add_totals(0, Histogram::bucket_low(first),
               Histogram::bucket_low(last) + Histogram::bucket_width(last) - 1);
  std::string f;
  for (const double q : {0.5, 0.9, 0.99, 0.999})
    (f += f.empty() ? "" : ",") += csv_number(static_cast<double>(h.quantile(q)) / 1000.0);
  return f;
}

}  // namespace

LiveCounts::Sample LiveCounts::sample() const {
  // The counts read under the lock that begin() resets them under: a sample is all of one
  // phase, never the next one's counts under this one's name.
  Sample s;
  std::lock_guard lock(mutex_);
  s.phase = phase_;
  s.iteration = iteration_;
  s.began = began_;
  s.taken = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < op_kinds; ++k) {
    s.counts[k] = counts_[k].load(std::memory_order_relaxed);
    s.bytes[k] = bytes_[k].load(std::memory_order_relaxed);
  }
  return s;
}

LiveCsv::LiveCsv(AppendedFile* file, Picture* picture, const LiveCounts& counts,
                 std::chrono::milliseconds interval, std::string run)
    : file_(file),
      picture_(picture),
      run_(std::move(run)),
      counts_(counts),
      interval_(interval),
      tick_(picture != nullptr ? std::min(interval, picture_tick) : interval) {
  last_.taken = start_;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    auto next = start_ + tick_;
    while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
      take_sample(true);
      // On a fixed beat; after a stall (a suspended machine) on from now, not in a burst.
      next += tick_;
      if (const auto now = std::chrono::steady_clock::now(); next < now) next = now + tick_;
    }
  });
}

LiveCsv::~LiveCsv() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  take_sample(false);
}

void LiveCsv::take_sample(bool timed) {
  const LiveCounts::Sample s = counts_.sample();
  const auto seconds = [this](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(t - start_).count();
  };
  if (picture_ != nullptr && !s.phase.empty())
    picture_->add({seconds(s.taken), seconds(s.began), s.phase, s.iteration, s.counts});
  if (file_ == nullptr) return;
  // A row once the interval has passed (a tick early, half a tick: the beat's jitter), or
  // as a phase ends when its counts moved: never rows at rate 0 over a sliver of time.
  const auto span = s.taken - last_.taken;
  const bool due = timed ? span + tick_ / 2 >= interval_ : span >= interval_;
  const bool moved = s.phase != last_.phase || s.iteration != last_.iteration ||
                     s.counts != last_.counts || s.bytes != last_.bytes;
  if (!due && (timed || !moved)) return;
  write_rows(s);
  last_ = s;
}

void LiveCsv::write_rows(const LiveCounts::Sample& s) {
  // Rates since the last row, or since the phase began when that row was another phase's.
  const bool same_phase = s.phase == last_.phase && s.iteration == last_.iteration;
  const double elapsed = std::chrono::duration<double>(s.taken - start_).count();
  const double span =
      std::chrono::duration<double>(s.taken - (same_phase ? last_.taken : s.began)).count();
  const LiveCounts::Calls calls = counts_.calls();
  std::string rows;
  for (std::size_t k = 0; k < op_kinds; ++k) {
    if (s.counts[k] == 0 && s.bytes[k] == 0) continue;
    const std::uint64_t before = same_phase && last_.counts[k] <= s.counts[k] ? last_.counts[k] : 0;
    const std::uint64_t bytes_before =
        same_phase && last_.bytes[k] <= s.bytes[k] ? last_.bytes[k] : 0;
    const double rate = span > 0 ? static_cast<double>(s.counts[k] - before) / span : 0.0;
    const double mib_rate =
        span > 0 ? static_cast<double>(s.bytes[k] - bytes_before) / 1048576.0 / span : 0.0;
    rows += run_ + ',' + csv_number(elapsed) + ',' + s.phase + ',' + std::to_string(s.iteration) +
            ',' + op_name(static_cast<Op>(k)) + ',' + std::to_string(s.counts[k]) + ',' +
            std::to_string(s.bytes[k]) + ',' + csv_number(rate) + ',' + csv_number(mib_rate) + ',' +
            percentiles(calls[k], same_phase ? last_calls_[k] : std::vector<std::uint64_t>()) +
            '\n';
  }
  last_calls_ = calls;
  file_->append(rows);
}
