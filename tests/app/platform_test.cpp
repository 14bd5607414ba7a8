// The generator's file-system layer of this build on the real file system: what every system
// must do alike (natively, and the Windows layer under wine).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/fs.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace tree_fs;

TEST(Platform, MakesADirectoryOnceAndTellsWhyOthersFail) {
  const TempDir d;
  // The cases share this one directory and run in order: the second "new" finds what the first
  // made, and that counts as success.
  write_file(d.at("file"), "in the way");
  const struct {
    const char* what;
    std::string path;
    bool fails, parent_missing;
  } cases[] = {
      {"new", d.at("new"), false, false},
      {"there already", d.at("new"), false, false},
      {"a trailing separator", d.at("sep\\"), false, false},
      {"the parent missing", d.at("gone/child"), true, true},
      {"a file in the way", d.at("file"), true, false},
  };
  for (const auto& c : cases) {
    // A missing parent is told apart from other failures: "gone/child" sets both flags, while the
    // plain file in the way sets only the error.
    const Made m = make_directory(current_directory(), c.path);
    EXPECT_EQ(static_cast<bool>(m.error), c.fails) << c.what;
    EXPECT_EQ(m.parent_missing, c.parent_missing) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(d.at("new")));
  // The case gave "sep\": the backslash ends the name on every system and doesn't become part of
  // it.
  EXPECT_TRUE(fs::is_directory(d.at("sep")));
}

TEST(Platform, MakesRelativeToAnOpenDirectory) {
  const TempDir d;
  const Opened missing = open_directory(current_directory(), d.at("nothing"));
  EXPECT_TRUE(missing.error);
  EXPECT_TRUE(missing.missing);
  const Opened o = open_directory(current_directory(), d.path());
  ASSERT_FALSE(o.error);
  EXPECT_FALSE(make_directory(o.dir, "a\\").error);
  // Needs the "a" made just before, since a missing parent is a failure.
  EXPECT_FALSE(make_directory(o.dir, "a\\b\\").error);  // either separator
  // Opened with a slash although it was made with backslashes, so both spellings must reach the
  // same directory.
  const Opened inner = open_directory(o.dir, "a/b");
  ASSERT_FALSE(inner.error);
  EXPECT_FALSE(make_directory(inner.dir, "c").error);
  close_directory(inner.dir);
  close_directory(o.dir);
  EXPECT_TRUE(fs::is_directory(d.at("a/b/c")));
}

TEST(Platform, PresenceAndCapacity) {
  const TempDir d;
  EXPECT_EQ(presence(d.path()), Presence::present);
  EXPECT_EQ(presence(d.at("nothing")), Presence::absent);
  const auto c = capacity(d.path());
  ASSERT_TRUE(c.has_value());
  EXPECT_GT(c->unit, 0u);
  EXPECT_LE(c->free_bytes, c->total_bytes);
  // Inode counts are optional. Where the free count is given the total must be too, or value()
  // throws and fails the test.
  if (c->free_inodes) {
    EXPECT_LE(*c->free_inodes, c->total_inodes.value());
  }
  EXPECT_FALSE(capacity(d.at("nothing")).has_value());
}

}  // namespace
