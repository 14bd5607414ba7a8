// The Windows layer's own cases (under wine here): drive roots, and paths past what the narrow
// API takes, through the extended-length form.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "base/internal/fs.h"
#include "base/internal/results_files.h"
#include "base/internal/system_facts.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace fsys;

TEST(PlatformWindows, ADriveRootCountsAsThere) {
  for (const char* root : {"C:\\", "C:/", "C:\\."}) {
    const Made m = make_directory(current_directory(), root);
    EXPECT_FALSE(m.error) << root << " " << m.error.code;
  }
}

TEST(PlatformWindows, SomethingElseInTheWayIsNoDirectory) {
  const TempDir d;
  write_file(d.at("file"), "");
  EXPECT_EQ(make_directory(current_directory(), d.at("file")).error.code,
            static_cast<int>(ERROR_DIRECTORY));
}

TEST(PlatformWindows, PathsPastTheNarrowLimitGoThroughTheExtendedForm) {
  const TempDir d;
  std::string path = d.path();
  for (int i = 0; i < 120; ++i) {  // some 400 characters, relative to nothing
    path += "\\w1";
    ASSERT_FALSE(make_directory(current_directory(), path).error) << path.size();
  }
  EXPECT_GT(path.size(), 260u);
  EXPECT_EQ(presence(path), Presence::present);
  EXPECT_TRUE(capacity(path).has_value());
  // And relative to an open directory, from a relative root with '/' in it.
  const fs::path was = fs::current_path();
  fs::current_path(d.path());
  const Opened o = open_directory(current_directory(), "w1/w1");
  fs::current_path(was);
  ASSERT_FALSE(o.error);
  std::string below;
  for (int i = 0; i < 100; ++i) below += "w2\\";
  EXPECT_FALSE(make_directory(o.dir, "w2\\").error);
  EXPECT_TRUE(make_directory(o.dir, below).parent_missing);
  close_directory(o.dir);
}

TEST(PlatformWindows, RoomIsCountedOnTheAbsoluteExtendedPath) {
  EXPECT_EQ(path_room("C:\\x\\").used, 9u);  // \\?\C:\x\ and a name after it
  EXPECT_EQ(path_room("C:\\x").used, 8u);    // \\?\C:\x and a name glued to it
  EXPECT_EQ(path_room("C:\\x").limit, 32766u);
  EXPECT_EQ(path_room("\\\\server\\share\\").used, 21u);  // \\?\UNC\server\share\ and a name
}

}  // namespace
