// Where results files may go: one place however it is written, and never inside the tree.
#include "app/result_places.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultPlaces, OnePlaceHoweverItIsWritten) {
  const struct {
    const char* path;
    bool fold;
    const char* place;
  } cases[] = {
      {"r.json", false, "/work/r.json"},
      {"./r.json", false, "/work/r.json"},
      {"a//b/../r.json", false, "/work/a/r.json"},
      {"/work/r.json", false, "/work/r.json"},
      {"a\\r.json", false, "/work/a/r.json"},
      {"../../..", false, "/"},
      {"R.JSON", true, "/work/r.json"},
      {"R.JSON", false, "/work/R.JSON"},
      {"C:\\Data\\r.csv", true, "c:/data/r.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(place_of(c.path, "/work", c.fold), c.place) << c.path;
}

TEST(ResultPlaces, InsideTheTreeIsWhereItsEntriesGo) {
  const Plan three{2, 3, "t/", 1, 0}, none{0, 1, "t", 2, 0};
  const struct {
    const char* file;
    const Plan& plan;
    bool glued, inside;
  } cases[] = {
      {"/w/t/w1", three, false, true},            // a directory of the tree
      {"/w/t/w3/w2/r.json", three, false, true},  // below one
      {"/w/t/w2.r", three, false, true},          // under its renamed name
      {"/w/t", three, false, true},               // the root itself
      {"/w/t/w4", three, false, false},           // beyond the children
      {"/w/t/w01", three, false, false},          // not a name the tree gives
      {"/w/t/r.json", three, false, false},       // beside the tree, in the root
      {"/w/tw1", three, true, true},              // glued names: t w1
      {"/w/t/w1", three, true, false},
      {"/w/t/f2", none, false, true},  // the root's files, with no levels
      {"/w/t/f3", none, false, false},
      {"/w/other/w1", three, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inside_tree(c.file, "/w/t", c.glued, c.plan), c.inside) << c.file;
}

}  // namespace
