// The generator's file-system layer of this build on the real file system: what every system
// must do alike (natively, and the Windows layer under wine).
#include <gtest/gtest.h>

#include <filesystem>

#include "base/internal/fs.h"
#include "base/internal/results_files.h"
#include "base/internal/system_facts.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace fsys;

// The rows run in order on one tree: the first makes "new", the second finds it there and must
// succeed as well. Failing doesn't by itself mean a missing parent: a file in the way fails with
// parent_missing false.
TEST(Platform, MakesADirectoryOnceAndTellsWhyOthersFail) {
  const TempDir d;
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
    const Made m = make_directory(current_directory(), c.path);
    EXPECT_EQ(static_cast<bool>(m.error), c.fails) << c.what;
    EXPECT_EQ(m.parent_missing, c.parent_missing) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(d.at("new")));
  // The trailing backslash was taken as a separator and not as part of the name, though POSIX
  // would allow it there.
  EXPECT_TRUE(fs::is_directory(d.at("sep")));
}

TEST(Platform, MakesRelativeToAnOpenDirectory) {
  const TempDir d;
  const Opened missing = open_directory(current_directory(), d.at("nothing"));
  EXPECT_TRUE(missing.error);
  EXPECT_TRUE(missing.missing);
  const Opened o = open_directory(current_directory(), d.path());
  ASSERT_FALSE(o.error);
  // "a" has to exist before "a\b\", since make_directory reports a missing parent instead of
  // making it.
  EXPECT_FALSE(make_directory(o.dir, "a\\").error);
  EXPECT_FALSE(make_directory(o.dir, "a\\b\\").error);  // either separator
  const Opened inner = open_directory(o.dir, "a/b");
  ASSERT_FALSE(inner.error);
  EXPECT_FALSE(make_directory(inner.dir, "c").error);
  close_directory(inner.dir);
  close_directory(o.dir);
  // Looked up from the top, "c" shows that each name was resolved against the directory handed in,
  // not the process's current one.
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
  // Inode counts are optional, as not every file system has them, but they must come as a pair:
  // value() throws if the total is absent while the free count is there.
  if (c->free_inodes) {
    EXPECT_LE(*c->free_inodes, c->total_inodes.value());
  }
  EXPECT_FALSE(capacity(d.at("nothing")).has_value());
}

// A regular file already there is judged by its size: "right" keeps "12345" although the data is
// "abc", while "short", 7 bytes where 4 are wanted, is rewritten. found is true only for the file
// that was kept.
TEST(Platform, MakesFilesOfTheirSizeAndCompletesWrongOnes) {
  const TempDir d;
  std::filesystem::create_directory(d.at("dir"));
  write_file(d.at("short"), "cut off");
  write_file(d.at("right"), "12345");
  write_file(d.at("outside"), "not the tree's");  // another name of "linked"
  std::filesystem::create_hard_link(d.at("outside"), d.at("linked"));
  const std::string data = "abc";  // written over and over
  const struct {
    const char* what;
    std::string name;
    std::uint64_t size;
    bool sparse, fails, found;
    std::string content;  // afterwards
  } cases[] = {
      {"new, several chunks", "new", 8, false, false, false, "abcabcab"},
      {"empty", "empty", 0, false, false, false, ""},
      {"there, of the right size: left alone", "right", 5, false, false, true, "12345"},
      {"there, of a wrong size: written anew", "short", 4, false, false, false, "abca"},
      {"sparse: a hole", "hole", 6, true, false, false, std::string(6, '\0')},
      {"a directory in the way", "dir", 1, false, true, false, ""},
      {"its directory missing", "gone/f1", 1, false, true, false, ""},
      {"a hard link of a wrong size: never written", "linked", 3, false, true, false,
       "not the tree's"},
  };
  for (const auto& c : cases) {
    const Written w = make_file(current_directory(), d.at(c.name), c.size, c.sparse, data);
    EXPECT_EQ(static_cast<bool>(w.error), c.fails) << c.what;
    EXPECT_EQ(w.found, c.found) << c.what;
    EXPECT_FALSE(w.cut_short) << c.what;
    // The other failed rows leave no regular file to read; "linked" still is one and must hold its
    // old text.
    if (!c.fails || c.name == "linked") {
      EXPECT_EQ(read_file(d.at(c.name)), c.content) << c.what;
    }
  }
  // Both names share one file, so truncating or writing through "linked" would show here.
  EXPECT_EQ(read_file(d.at("outside")), "not the tree's");
  const Opened o = open_directory(current_directory(), d.path());
  ASSERT_FALSE(o.error);
  // This also needs "dir" to have survived the row above that asked for a file in its place.
  EXPECT_FALSE(make_file(o.dir, "dir\\f1", 3, false, data).error);  // relative to it
  close_directory(o.dir);
  EXPECT_EQ(read_file(d.at("dir/f1")), "abc");
}

}  // namespace
