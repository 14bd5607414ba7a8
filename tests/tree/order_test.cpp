// Entries by number and the random order: every entry once, the same order for a seed.
#include "tree/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(Entries, NumberedDepthFirstWithEachLeafsFilesAfterIt) {
  const Plan plan{2, 2, "r/", 1, 0};  // w1 w1/w1 w1/w1/f1 w1/w2 w1/w2/f1 w2 ...
  const Entries entries(plan);
  ASSERT_EQ(entries.count(), 2u * (1 + 2 * 2));
  const std::vector<std::pair<std::vector<std::int64_t>, bool>> want = {
      {{1}, false}, {{1, 1}, false}, {{1, 1, 1}, true}, {{1, 2}, false}, {{1, 2, 1}, true},
      {{2}, false}, {{2, 1}, false}, {{2, 1, 1}, true}, {{2, 2}, false}, {{2, 2, 1}, true}};
  for (std::uint64_t k = 0; k < entries.count(); ++k) {
    const Entries::Entry e = entries[k];
    EXPECT_EQ(e.at, want[k].first) << k;
    EXPECT_EQ(e.file, want[k].second) << k;
  }
  EXPECT_EQ(Entries(Plan{0, 5, "r", 3, 0}).count(), 3u);  // the root's files alone
  EXPECT_EQ(Entries(Plan{0, 5, "r", 3, 0})[2].at, (std::vector<std::int64_t>{3}));
}

TEST(Shuffle, VisitsEveryEntryOnceTheSameWayForASeed) {
  for (const std::uint64_t n : {1u, 2u, 3u, 17u, 1000u, 65536u, 111110u}) {
    const Shuffle a(n, 7), b(n, 7), c(n, 8);
    std::vector<std::uint64_t> seen;
    bool same = true, differs = false;
    for (std::uint64_t i = 0; i < n; ++i) {
      seen.push_back(a(i));
      same = same && a(i) == b(i);
      differs = differs || a(i) != c(i);
    }
    std::sort(seen.begin(), seen.end());
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], i) << n;
    EXPECT_TRUE(same) << n;
    if (n > 3) {
      EXPECT_TRUE(differs) << n;  // another seed, another order
    }
  }
}

}  // namespace
