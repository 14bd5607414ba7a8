// The POSIX layer's own cases: links that lead nowhere, and depths past PATH_MAX.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/internal/fs.h"
#include "base/internal/results_files.h"
#include "base/internal/system_facts.h"
#include "tests/support/deep_tree.h"
#include "tests/support/files.h"

namespace {

using namespace fsys;

// A failed make_directory must name the obstacle itself, where a bare mkdir would say EEXIST for
// the file and both links. The code alone is ambiguous: "dangling" and "dangling/w1" both give
// ENOENT, and only parent_missing tells a blocked name from a parent that isn't there.
TEST(PlatformPosix, WhatIsInTheWayGivesItsOwnReason) {
  const TempDir d;
  write_file(d.at("file"), "");
  ASSERT_EQ(symlink("nowhere", d.at("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", d.at("loop").c_str()), 0);
  const struct {
    const char* name;
    int error;
    bool parent_missing;
  } cases[] = {
      {"file", ENOTDIR, false},      {"dangling", ENOENT, false}, {"loop", ELOOP, false},
      {"dangling/w1", ENOENT, true},  // as for any missing parent; the walk then asks the link
      {"loop/w1", ELOOP, false},     {"file/w1", ENOTDIR, false},
  };
  for (const auto& c : cases) {
    const Made m = make_directory(current_directory(), d.at(c.name));
    EXPECT_EQ(m.error.code, c.error) << c.name;
    EXPECT_EQ(m.parent_missing, c.parent_missing) << c.name;
  }
  // presence() looks through the link, so absent also shows that the attempts above didn't create
  // its target.
  EXPECT_EQ(presence(d.at("dangling")), Presence::absent);
}

TEST(PlatformPosix, ALinkInAFilesPlaceIsNotFollowed) {
  const TempDir d;
  write_file(d.at("outside"), "keep");
  ASSERT_EQ(symlink(d.at("outside").c_str(), d.at("f1").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", d.at("f2").c_str()), 0);
  for (const char* name : {"f1", "f2"}) {
    // Size 3 differs from the 4 bytes of "keep", so following f1 would find a file of the wrong
    // size and rewrite it, and following f2 would create "nowhere". EEXIST for both means that the
    // link itself was judged.
    EXPECT_EQ(make_file(current_directory(), d.at(name), 3, false, "abc").error.code, EEXIST)
        << name;
  }
  EXPECT_EQ(read_file(d.at("outside")), "keep");
  EXPECT_EQ(presence(d.at("nowhere")), Presence::absent);
}

TEST(PlatformPosix, ProbeSaysWhatStandsWhereADirectoryGoes) {
  const TempDir d;
  write_file(d.at("file"), "");
  std::filesystem::create_directory(d.at("dir"));
  std::filesystem::create_directory(d.at("locked"));
  std::filesystem::permissions(
      d.at("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  ASSERT_EQ(symlink("nowhere", d.at("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", d.at("loop").c_str()), 0);
  const struct {
    std::string name;
    Probe::Kind kind;
    int error;
  } cases[] = {
      {"dir", Probe::directory, 0},
      {"dir/", Probe::directory, 0},
      {"missing", Probe::absent, 0},
      {"dir/missing/", Probe::absent, 0},
      {"file", Probe::other, ENOTDIR},
      {"file/", Probe::other, ENOTDIR},
      {"file/w1", Probe::other, ENOTDIR},
      {"dangling", Probe::other, ENOENT},
      {"dangling\\", Probe::other, ENOENT},
      {"loop", Probe::other, ELOOP},
      // Root may write anywhere; anyone else is refused by the mode.
      {"locked", Probe::directory, geteuid() == 0 ? 0 : EACCES},
  };
  for (const auto& c : cases) {
    const Probe p = probe(d.at(c.name));
    EXPECT_EQ(p.kind, c.kind) << c.name;
    EXPECT_EQ(p.error.code, c.error) << c.name;
    // writable is compared only for directories and must agree with the error: "locked" gives
    // false with EACCES for a plain user, true with 0 for root.
    if (c.kind == Probe::directory) {
      EXPECT_EQ(p.writable, c.error == 0) << c.name;
    }
  }
  std::filesystem::permissions(d.at("locked"), std::filesystem::perms::owner_all);
}

TEST(PlatformPosix, NoLimitOnTheWholePathOnlyOnEachCall) {
  const PathRoom room = path_room("t/");
  EXPECT_EQ(room.used, 2u);
  EXPECT_EQ(room.limit, UINT64_MAX);
  // PATH_MAX counts the terminating null, so the longest path for one call is a byte shorter.
  EXPECT_EQ(limits().call_path, PATH_MAX - 1u);
  // Down a chain twice as long as PATH_MAX, one open directory every hundred levels.
  const TempDir d;
  Opened at = open_directory(current_directory(), d.path());
  ASSERT_FALSE(at.error);
  std::string hundred;
  for (int k = 0; k < 100; ++k) hundred += "w1\\";
  // With PATH_MAX at 4096, as on Linux, hundred is 300 bytes and hops is 8192 / 300 + 1 = 28: 2800
  // levels and 8400 bytes, just past twice the limit.
  const int hops = 2 * PATH_MAX / static_cast<int>(hundred.size()) + 1;
  for (int i = 0; i < hops; ++i) {
    // Each prefix ends after a whole "w1\", so its parent was made in the round before.
    for (std::size_t end = 3; end <= hundred.size(); end += 3)
      ASSERT_FALSE(make_directory(at.dir, hundred.substr(0, end)).error) << i << " " << end;
    const Opened next = open_directory(at.dir, hundred);
    ASSERT_FALSE(next.error) << i;
    // next was opened relative to at.dir, so the old directory can be closed only now.
    close_directory(at.dir);
    at = next;
  }
  close_directory(at.dir);
  EXPECT_EQ(chain_depth(d.path(), "w1"), static_cast<std::size_t>(hops) * 100);
  remove_deep(d.path());
}

}  // namespace
