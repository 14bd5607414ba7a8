// A walk's report: parts of one tree merged into one (the counts added, as the first failure
// the one first in the walk's order), and every field through the encoding that threads and
// processes hand reports over in, exactly; bytes that are not a whole report refused.
#include "tree/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "base/internal/packed.h"

namespace {

TEST(Report, MergedFailuresKeepTheFirstInTheWalksOrder) {
  const struct {
    const char* what;
    std::vector<std::int64_t> one, other;  // places of each part's first failure
    bool deepest_first;
    const char* first;
  } cases[] = {
      {"siblings: the lower index", {2, 1}, {1, 3}, false, "other"},
      {"an ancestor before what is below it", {1, 2, 3}, {1, 2}, false, "other"},
      {"removing: what is below before its ancestor", {1, 2, 3}, {1, 2}, true, "one"},
      {"removing: siblings still by index", {3}, {1, 1}, true, "other"},
      {"a file after its leaf's directory", {1, 1, 2}, {1, 1}, false, "other"},
  };
  for (const auto& c : cases) {
    Report one, other, all;
    one.failures = {1, 0, "one", {1}, {}, c.one};
    other.failures = {2, 3, "other", {2}, {}, c.other};
    other.tally.made_directories = 5;
    all.merge(one, c.deepest_first);
    all.merge(other, c.deepest_first);
    EXPECT_EQ(all.failures.first_path, c.first) << c.what;
    EXPECT_EQ(all.failures.first_error.code, std::string(c.first) == "one" ? 1 : 2) << c.what;
    EXPECT_EQ(all.failures.count, 3u) << c.what;
    EXPECT_EQ(all.failures.files, 3u) << c.what;
    EXPECT_EQ(all.tally.made_directories, 5u) << c.what;
  }
}

TEST(Report, MergingAddsCountsWorkersLatenciesAndCpuAndKeepsTheWidestWidth) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  Report a, b;
  a.tally.removed_files = most - 1;
  b.tally.removed_files = 5;  // saturates rather than wraps
  a.tally.extra = 2;
  b.tally.extra = 3;
  a.meter[Op::stat].count = 4;
  b.meter[Op::stat].count = 6;
  a.meter[Op::stat].latency.add(1000);
  b.meter[Op::stat].latency.add(9000);
  a.workers = {{0, 0, 10, 1.5}, {0, 1, 4, 0.5}};
  b.workers = {{0, 1, 6, 2.5}, {2, 1, 7, 3.0}};  // thread 1 again, and rank 2's thread 1
  a.width = 4;
  b.width = 2;
  a.cpu = {100, 10};
  b.cpu = {200, 20};  // the ranks' processor time adds up
  a.ranks = {{0, a.meter}};
  b.ranks = {{1, b.meter}, {0, b.meter}};  // each rank's part kept apart; one rank's adds up
  a.merge(b);
  EXPECT_EQ(a.tally.removed_files, most);
  EXPECT_EQ(a.tally.extra, 5u);
  EXPECT_EQ(a.meter[Op::stat].count, 10u);
  EXPECT_EQ(a.meter[Op::stat].latency.count(), 2u);
  EXPECT_EQ(a.meter[Op::stat].latency.min(), 1000u);
  EXPECT_EQ(a.meter[Op::stat].latency.max(), 9000u);
  ASSERT_EQ(a.workers.size(), 3u);
  EXPECT_EQ(a.workers[1].items, 10u);    // one thread's entries add up
  EXPECT_EQ(a.workers[1].seconds, 2.5);  // and it ended when its last part did
  EXPECT_EQ(a.workers[2].rank, 2u);
  EXPECT_EQ(a.width, 4u);
  EXPECT_EQ(std::tie(a.cpu.user_ns, a.cpu.system_ns), std::make_tuple(300u, 30u));
  ASSERT_EQ(a.ranks.size(), 2u);
  EXPECT_EQ(a.ranks[0].meter[Op::stat].count, 4u + 6);
  EXPECT_EQ(a.ranks[1].rank, 1u);
  EXPECT_EQ(a.ranks[1].meter[Op::stat].count, 6u);
  Tally t;
  t.made_directories = 1;
  t.found_files = 2;
  t.missing_directories = 3;
  t.extra = 100;  // not the tree's
  EXPECT_EQ(t.dealt_with(), 6u);
}

// A report with every field set, no two to the same value, so that one read into another's
// place shows.
Report full_report() {
  Report r;
  std::uint64_t n = 1;
  for (std::uint64_t* f :
       {&r.tally.made_directories, &r.tally.made_files, &r.tally.found_directories,
        &r.tally.found_files, &r.tally.removed_directories, &r.tally.removed_files,
        &r.tally.missing_directories, &r.tally.missing_files, &r.tally.extra})
    *f = n++;
  r.failures = {n++, n++, "r/w1/w2/f1", {-5}, {Problem::wrong_size, n++, n++, n++}, {1, 2, -3}};
  for (std::size_t k = 0; k < op_kinds; ++k) {
    OpStats& s = r.meter[static_cast<Op>(k)];
    for (std::uint64_t* f : {&s.count, &s.found, &s.missing, &s.left, &s.entries, &s.bytes})
      *f = n++;
    for (std::uint64_t ns : {7ull, 900ull + k, 123456ull * (k + 1), 1ull << 50}) s.latency.add(ns);
  }
  r.workers = {{3, 0, n++, 0.25}, {3, 7, n++, 1e-9}};
  r.width = 16;
  r.cpu = {1'234'567'891, 987'654'321};
  r.ranks = {{2, r.meter}, {5, Meter{}}};
  return r;
}

TEST(Report, EveryFieldGoesThroughTheEncodingExactly) {
  const Report r = full_report();
  const std::optional<Report> back = decode(encode(r));
  ASSERT_TRUE(back.has_value());
  const Tally &a = r.tally, &b = back->tally;
  EXPECT_EQ(std::tie(a.made_directories, a.made_files, a.found_directories, a.found_files,
                     a.removed_directories, a.removed_files, a.missing_directories, a.missing_files,
                     a.extra),
            std::tie(b.made_directories, b.made_files, b.found_directories, b.found_files,
                     b.removed_directories, b.removed_files, b.missing_directories, b.missing_files,
                     b.extra));
  const Failures &f = r.failures, &g = back->failures;
  EXPECT_EQ(std::tie(f.count, f.files, f.first_path, f.first_error.code, f.first_at),
            std::tie(g.count, g.files, g.first_path, g.first_error.code, g.first_at));
  EXPECT_EQ(g.first_problem.kind, Problem::wrong_size);
  EXPECT_EQ(std::tie(f.first_problem.size, f.first_problem.wanted, f.first_problem.offset),
            std::tie(g.first_problem.size, g.first_problem.wanted, g.first_problem.offset));
  for (std::size_t k = 0; k < op_kinds; ++k) {
    const OpStats &s = r.meter[static_cast<Op>(k)], &t = back->meter[static_cast<Op>(k)];
    EXPECT_EQ(std::tie(s.count, s.found, s.missing, s.left, s.entries, s.bytes),
              std::tie(t.count, t.found, t.missing, t.left, t.entries, t.bytes))
        << op_name(static_cast<Op>(k));
    EXPECT_EQ(t.latency.count(), 4u);
    EXPECT_EQ(std::tuple(s.latency.sum(), s.latency.min(), s.latency.max()),
              std::tuple(t.latency.sum(), t.latency.min(), t.latency.max()));
    for (const double q : {0.25, 0.5, 0.75, 1.0})
      EXPECT_EQ(s.latency.quantile(q), t.latency.quantile(q)) << op_name(static_cast<Op>(k));
  }
  ASSERT_EQ(back->workers.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(
        std::tie(r.workers[i].rank, r.workers[i].thread, r.workers[i].items, r.workers[i].seconds),
        std::tie(back->workers[i].rank, back->workers[i].thread, back->workers[i].items,
                 back->workers[i].seconds));
  EXPECT_EQ(back->width, 16u);
  EXPECT_EQ(std::tie(back->cpu.user_ns, back->cpu.system_ns),
            std::tie(r.cpu.user_ns, r.cpu.system_ns));
  ASSERT_EQ(back->ranks.size(), 2u);
  EXPECT_EQ(back->ranks[0].rank, 2u);
  EXPECT_EQ(back->ranks[1].rank, 5u);
  for (std::size_t k = 0; k < op_kinds; ++k) {
    const OpStats &s = r.meter[static_cast<Op>(k)], &t = back->ranks[0].meter[static_cast<Op>(k)];
    EXPECT_EQ(std::tie(s.count, s.bytes), std::tie(t.count, t.bytes));
    EXPECT_EQ(s.latency.quantile(0.5), t.latency.quantile(0.5));
  }
  // Each problem's kind, and an empty report, likewise.
  for (const Problem::Kind kind :
       {Problem::by_system, Problem::not_regular, Problem::wrong_data, Problem::moved}) {
    Report one;
    one.failures.first_problem.kind = kind;
    EXPECT_EQ(decode(encode(one)).value().failures.first_problem.kind, kind);
  }
}

TEST(Report, BytesThatAreNotAWholeReportAreRefused) {
  const std::vector<char> good = encode(full_report());
  // Cut short anywhere, or with a byte more.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(decode(std::span(good).first(n))) << "cut to " << n << " bytes";
  std::vector<char> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(decode(longer));
  // Another encoding's first number; a count far beyond the bytes that follow; a bucket or a
  // problem's kind out of range.
  const auto changed = [&](std::size_t at, std::uint64_t value) {
    std::vector<char> b = good;
    std::memcpy(b.data() + at, &value, sizeof value);
    return b;
  };
  const std::size_t failures_at = 8 + 9 * 8;  // after the encoding's number and the tally
  const std::size_t path_length = std::string("r/w1/w2/f1").size();
  const std::size_t kind_at = failures_at + 3 * 8 + path_length + 8;
  const std::size_t places_at = kind_at + 4 * 8;
  const std::size_t bucket_at = places_at + 8 + 3 * 8 + 6 * 8 + 8;
  const struct {
    const char* what;
    std::vector<char> bytes;
  } cases[] = {
      {"another encoding", changed(0, 1)},
      {"a problem's kind out of range", changed(kind_at, 99)},
      {"more places than bytes", changed(places_at, std::uint64_t{1} << 60)},
      {"a bucket out of range", changed(bucket_at, 1u << 20)},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.what;
  // The offsets above are right: with the values they had, the bytes are a report again.
  EXPECT_TRUE(decode(changed(kind_at, Problem::wrong_size)));
  EXPECT_TRUE(decode(changed(places_at, 3)));
}

TEST(Packed, ReadingPastTheEndGivesZerosAndIsNotWhole) {
  Packed p;
  p.put(7);
  p.put("abc");
  Packed q(p.bytes());
  EXPECT_EQ(q.number(), 7u);
  EXPECT_EQ(q.text(), "abc");
  EXPECT_TRUE(q.whole());
  EXPECT_EQ(q.number(), 0u);
  EXPECT_FALSE(q.ok());
  Packed cut(std::vector<char>(p.bytes().begin(), p.bytes().end() - 1));
  cut.number();
  EXPECT_EQ(cut.text(), "");  // its length says more than is left
  EXPECT_FALSE(cut.ok());
}

}  // namespace
