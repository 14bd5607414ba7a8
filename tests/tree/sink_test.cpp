// Reports of parts of one tree merged into one: the counts added, and as the first failure the
// one first in depth-first order, or deepest first for removal.
#include "tree/sink.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeSink, MergedFailuresKeepTheFirstInTheWalksOrder) {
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
    TreeSink sink;
    if (c.deepest_first) sink.deepest_first();
    TreeSink one, other;
    one.failed("one", {1}, 1, 0, c.one);
    other.failed("other", {2}, 2, 3, c.other);
    Tally done;
    done.made_directories = 5;
    sink.merge(one.failures());
    sink.merge(other.failures(), done);
    EXPECT_EQ(sink.failures().first_path, c.first) << c.what;
    EXPECT_EQ(sink.failures().count, 3u) << c.what;
    EXPECT_EQ(sink.failures().files, 3u) << c.what;
    EXPECT_EQ(sink.tally().made_directories, 5u) << c.what;
  }
}

}  // namespace
