// The latency histogram against exact percentiles of sorted samples, and merging: what several
// workers (or ranks) measured adds up to what one would have.
#include "tree/meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The nearest-rank quantile of sorted `samples`.
std::uint64_t exact(const std::vector<std::uint64_t>& sorted, double q) {
  // Ranks start at 1, so q = 0 is raised to the first sample; without that, rank - 1 would wrap
  // round. For q = 0.5 of 5500 samples the rank is 2750, at index 2749. The samples must not be
  // empty.
  const auto rank = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size()))));
  return sorted[rank - 1];
}

TEST(Histogram, QuantilesAreWithinOnePercentOfTheSamples) {
  std::mt19937_64 random(7);
  const auto uniform = [&](std::size_t n, std::uint64_t low, std::uint64_t high) {
    std::vector<std::uint64_t> v(n);
    std::uniform_int_distribution<std::uint64_t> d(low, high);
    for (auto& x : v) x = d(random);
    return v;
  };
  // Ranks up to 5000 fall among the fast samples and the rest among the slow: the 0.9 quantile is
  // rank 4950 and the 0.99 one rank 5445, so the two lie on either side of the gap.
  std::vector<std::uint64_t> bimodal = uniform(5000, 2000, 3000);  // 2-3 µs: cached
  const auto slow = uniform(500, 800000, 1200000);                 // ~1 ms: the disk
  bimodal.insert(bimodal.end(), slow.begin(), slow.end());
  const struct {
    const char* what;
    std::vector<std::uint64_t> samples;
  } cases[] = {
      {"uniform, a microsecond to a second", uniform(10000, 1000, 1000000000)},
      {"bimodal", bimodal},
      {"one sample", {123456}},
      {"a million, a microsecond to an hour", uniform(1000000, 1000, 3600000000000ull)},
      {"below the first octave, exact", uniform(1000, 0, 63)},
  };
  for (const auto& c : cases) {
    Histogram h;
    for (const std::uint64_t s : c.samples) h.add(s);
    std::vector<std::uint64_t> sorted = c.samples;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(h.count(), sorted.size()) << c.what;
    EXPECT_EQ(h.min(), sorted.front()) << c.what;
    EXPECT_EQ(h.max(), sorted.back()) << c.what;
    double sum = 0;
    for (const std::uint64_t s : sorted) sum += static_cast<double>(s);
    EXPECT_NEAR(h.mean(), sum / static_cast<double>(sorted.size()), 1e-6 * h.mean()) << c.what;
    for (const double q : {0.0, 0.01, 0.5, 0.9, 0.99, 0.999, 1.0}) {
      const double want = static_cast<double>(exact(sorted, q));
      // The tolerance is relative, so it shrinks with the value: below 64 it is under one, and a
      // whole-number quantile has to match exactly.
      EXPECT_NEAR(static_cast<double>(h.quantile(q)), want, want * 0.01) << c.what << " q " << q;
    }
  }
}

// Samples are dealt in turn to eight histograms while one more takes them all. The comparisons are
// for equality, with no tolerance: merging may not lose anything a single histogram would have
// kept.
TEST(Histogram, WorkersMergedAreOneHistogramOfAllTheirSamples) {
  std::mt19937_64 random(11);
  std::lognormal_distribution<double> latency(9.0, 1.5);  // around 8 µs, a long tail
  Histogram all;
  std::vector<Histogram> workers(8);
  for (int i = 0; i < 80000; ++i) {
    const auto ns = static_cast<std::uint64_t>(latency(random));
    all.add(ns);
    workers[static_cast<std::size_t>(i % 8)].add(ns);
  }
  Histogram merged;
  for (const Histogram& w : workers) merged.merge(w);
  EXPECT_EQ(merged.count(), all.count());
  EXPECT_EQ(merged.min(), all.min());
  EXPECT_EQ(merged.max(), all.max());
  EXPECT_EQ(merged.sum(), all.sum());
  for (const double q : {0.5, 0.9, 0.99, 0.999}) EXPECT_EQ(merged.quantile(q), all.quantile(q));
  // As a rank sends it: buckets and totals.
  Histogram sent;
  // Buckets carry only counts, so the sum and the exact extremes have to follow in add_totals. The
  // number of samples is not passed there, so it has to come from the buckets.
  all.each_bucket([&](std::size_t index, std::uint64_t n) { sent.add_bucket(index, n); });
  sent.add_totals(all.sum(), all.min(), all.max());
  EXPECT_EQ(sent.quantile(0.99), all.quantile(0.99));
  EXPECT_EQ(sent.mean(), all.mean());
}

}  // namespace
