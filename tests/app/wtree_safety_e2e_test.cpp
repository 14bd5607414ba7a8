// The built wtree under what a hostile user or a batch system does to it: links and a directory
// swapped for a link where the tree's directories go, signals at any moment, results files whose
// place is full, odd or killed mid-write. Nothing outside the tree may change, and every run that
// is stopped ends by its signal with what it measured kept. With --wine the Windows build runs
// (the rows that need POSIX links or signals are skipped there).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

ProgramUnderTest program;

std::string native(const std::string& utf8) { return program.text(utf8); }

// A path as wtree shows it, '|' where it joins a name it adds.
std::string joined(std::string path) {
  std::replace(path.begin(), path.end(), '|', program.windows ? '\\' : '/');
  return path;
}

Outcome run_args(const std::vector<std::string>& args, const std::string& dir,
                 const RunOptions& options = {}) {
  std::vector<std::string> argv = program.argv;
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, "", dir, options);
}

// Every entry below `root` with the bytes of each file: what must not change outside a tree.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> all;
  for (const std::string& entry : list_tree(root))
    all[entry] = entry.back() == '/' ? "" : read_file(root + "/" + entry);
  return all;
}

// t/ made with a file of 100 bytes in every leaf, and `link` below it (a directory of the
// tree) swapped for a link to a copy of its subtree outside, whose files hold other bytes of
// another size: what a walk that followed the link would remove, rewrite, or take as the tree.
void link_fixture(const TempDir& dir, const std::string& link) {
  ASSERT_EQ(run_args({"--files", "1", "--file-size", "100", "3", "3", "t/"}, dir.path()).status, 0);
  const std::string outside = dir.at("outside/" + link);
  fs::create_directories(fs::path(outside).parent_path());
  fs::copy(dir.at("t/" + link), outside, fs::copy_options::recursive);
  for (const auto& e : fs::recursive_directory_iterator(dir.at("outside")))
    if (e.is_regular_file()) write_file(e.path().string(), "not the tree's");
  write_file(dir.at("outside/precious"), "keep");
  fs::remove_all(dir.at("t/" + link));
  fs::create_directory_symlink(outside, dir.at("t/" + link));
}

// Under wine too, which shows a POSIX link as what it leads to: the walk tells it by the names.
TEST(NeverOutsideTheTree, ALinkInADirectorysPlaceIsNeverFollowed) {
  // Above the split of two and four jobs (w1, w2/w3: depths 1 and 2) and below it.
  for (const char* link : {"w1", "w2/w3", "w3/w1/w2"}) {
    for (const char* op : {"--files", "--check", "--verify", "--remove"}) {
      for (const char* jobs : {"1", "2", "4"}) {
        const std::string what = std::string(link) + " " + op + " jobs " + jobs;
        TempDir dir;
        link_fixture(dir, link);
        const auto before = snapshot(dir.at("outside"));
        std::vector<std::string> args{"--jobs", jobs, "--files", "1", "--file-size",
                                      "100",    "3",  "3",       "t/"};
        if (std::string(op) != "--files") args.insert(args.begin(), op);
        const Outcome o = run_args(args, dir.path());
        // Making reports the link as not made, checking as no directory, removing as left.
        EXPECT_EQ(o.status, 1) << what << o.err;
        std::string shown = "t/" + std::string(link) + "|：";
        std::replace(shown.begin() + 2, shown.end(), '/', '|');
        EXPECT_NE(o.err.find(native(joined(shown))), std::string::npos) << what << o.err;
        EXPECT_EQ(snapshot(dir.at("outside")), before) << what;
        EXPECT_TRUE(fs::is_symlink(dir.at("t/" + std::string(link)))) << what;
      }
    }
  }
}

// A link in a file's place is never written, read as the tree's or followed to be removed.
// Removing takes the link itself away where the system removes a link as itself; under wine,
// which would remove what it leads to, it is left and reported.
TEST(NeverOutsideTheTree, ALinkInAFilesPlaceIsNeverFollowed) {
  for (const char* op : {"--files", "--verify", "--remove"}) {
    TempDir dir;
    ASSERT_EQ(run_args({"--files", "1", "--file-size", "100", "2", "2", "t/"}, dir.path()).status,
              0);
    write_file(dir.at("outside"), "not the tree's");
    fs::remove(dir.at("t/w2/w1/f1"));
    fs::create_symlink(dir.at("outside"), dir.at("t/w2/w1/f1"));
    std::vector<std::string> args{"--files", "1", "--file-size", "100", "2", "2", "t/"};
    if (std::string(op) != "--files") args.insert(args.begin(), op);
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(read_file(dir.at("outside")), "not the tree's") << op;
    const bool removed_as_itself = std::string(op) == "--remove" && !program.windows;
    EXPECT_EQ(o.status, removed_as_itself ? 0 : 1) << op << o.err;
    EXPECT_EQ(fs::is_symlink(dir.at("t/w2/w1/f1")), !removed_as_itself) << op;
    if (!removed_as_itself) {
      EXPECT_NE(o.err.find(native(joined("t/w2|w1|f1："))), std::string::npos) << op << o.err;
    }
  }
}

// A mount on `target` for as long as it lives, detached before the directories of the test go.
class Mounted {
 public:
  Mounted(const std::string& source, const std::string& target, const char* type,
          unsigned long flags)
      : target_(target) {
    if (mount(source.c_str(), target.c_str(), type, flags, nullptr) != 0)
      error_ = std::string("mount: ") + std::strerror(errno);
  }
  ~Mounted() {
    if (error_.empty()) umount2(target_.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::string target_, error_;
};

// The reason this process can't make mounts of its own that no one else sees, or "".
std::string private_mounts() {
  if (geteuid() != 0) return "mounting needs root";
  static const std::string why = [] {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mount: ") + std::strerror(errno);
    return std::string();
  }();
  return why;
}

// A mount point below the root is another place than the tree, whatever is mounted there: a
// bind mount of a directory of the same file system (same device), a tmpfs holding the tree's
// names, a file bound over one of the tree's files. No operation enters, writes, reads as the
// tree's or removes anything in it, with openat2 or without (one name at a time); each says
// where and answers 1. The root itself may be a mount point.
TEST(NeverOutsideTheTree, AMountPointBelowTheRootIsNeverCrossed) {
  if (program.windows) GTEST_SKIP() << "wine shows a mount point as an ordinary directory";
  if (const std::string why = private_mounts(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> plan{"--files", "1", "--file-size", "100", "3", "3", "t/"};
  const struct {
    const char* what;
    std::string at;    // below t/
    const char* type;  // "bind" or "tmpfs"
  } mounts[] = {
      {"a directory bound at depth 1", "w2", "bind"},
      {"a directory bound at depth 2", "w3/w1", "bind"},
      {"a tmpfs at depth 1", "w1", "tmpfs"},
      {"a tmpfs at a leaf", "w2/w3/w1", "tmpfs"},
      {"a file bound over a file", "w1/w1/w1/f1", "bind"},
  };
  const std::vector<std::vector<std::string>> ops{{},
                                                  {"--check"},
                                                  {"--verify"},
                                                  {"--phases", "stat"},
                                                  {"--phases", "stat", "--order", "random"},
                                                  {"--phases", "rename"},
                                                  {"--phases", "create"},
                                                  {"--phases", "read"},
                                                  {"--phases", "unlink"},
                                                  {"--remove"}};
  std::vector<std::vector<std::string>> launchers{{}};
#ifdef NO_OPENAT2
  launchers.push_back({NO_OPENAT2});
#endif
  for (const auto& m : mounts) {
    for (const auto& op : ops) {
      for (const auto& launcher : launchers) {
        for (const char* jobs : {"1", "3"}) {
          const std::string what = std::string(m.what) + " " + (op.empty() ? "make" : op.back()) +
                                   " jobs " + jobs + (launcher.empty() ? "" : " without openat2");
          TempDir dir;
          ASSERT_EQ(run_args(plan, dir.path()).status, 0);
          // What is mounted holds the tree's names with other bytes: what a walk that crossed
          // would rewrite, take as the tree's or remove.
          const std::string place = dir.at("t/" + m.at), outside = dir.at("outside");
          const bool file = fs::is_regular_file(place);
          std::unique_ptr<Mounted> mounted;
          if (file) {
            write_file(outside, "not the tree's");
            mounted = std::make_unique<Mounted>(outside, place, nullptr, MS_BIND);
          } else if (std::string(m.type) == "bind") {
            fs::copy(place, outside, fs::copy_options::recursive);
            mounted = std::make_unique<Mounted>(outside, place, nullptr, MS_BIND);
          } else {
            fs::copy(place, outside, fs::copy_options::recursive);
            mounted = std::make_unique<Mounted>("tmpfs", place, "tmpfs", 0);
            if (mounted->error().empty()) fs::copy(outside, place, fs::copy_options::recursive);
          }
          ASSERT_EQ(mounted->error(), "") << what;
          if (!file) {
            for (const auto& e : fs::recursive_directory_iterator(place))
              if (e.is_regular_file()) write_file(e.path().string(), "not the tree's");
            write_file(place + "/precious", "keep");
          }
          const auto before =
              file ? std::map<std::string, std::string>{{"", read_file(place)}} : snapshot(place);
          std::vector<std::string> args = launcher;
          args.insert(args.end(), program.argv.begin(), program.argv.end());
          args.insert(args.end(), {"--jobs", jobs});
          args.insert(args.end(), op.begin(), op.end());
          args.insert(args.end(), plan.begin(), plan.end());
          const Outcome o = run_program(args, "", dir.path());
          EXPECT_EQ(o.status, 1) << what << o.err;
          EXPECT_NE(o.err.find(joined("t/" + m.at)), std::string::npos) << what << o.err;
          const auto after =
              file ? std::map<std::string, std::string>{{"", read_file(place)}} : snapshot(place);
          EXPECT_EQ(after, before) << what;
        }
      }
    }
  }
  // The root a mount point: the tree is made, checked and removed there as anywhere.
  TempDir dir;
  fs::create_directory(dir.at("t"));
  const Mounted root("tmpfs", dir.at("t"), "tmpfs", 0);
  ASSERT_EQ(root.error(), "");
  for (const auto& op : ops) {
    std::vector<std::string> args = op;
    args.insert(args.end(), plan.begin(), plan.end());
    EXPECT_EQ(run_args(args, dir.path()).status, 0) << (op.empty() ? "make" : op.back());
  }
}

// While removal runs, a directory of the tree is exchanged with a link to a copy of its names
// outside (renameat2's RENAME_EXCHANGE, one step): nothing outside may go. A thread of this test
// waits for the removal to reach the directory, then swaps; a few tries, until one lands while
// the removal is still inside it.
TEST(NeverOutsideTheTree, ADirectorySwappedForALinkDuringRemovalIsNotFollowed) {
  if (program.windows) GTEST_SKIP() << "POSIX links and renameat2";
  int landed = 0;
  for (int attempt = 0; attempt < 6 && landed < 2; ++attempt) {
    TempDir dir;
    ASSERT_EQ(run_args({"--files", "4", "3", "12", "t/"}, dir.path()).status, 0);
    fs::create_directories(dir.at("outside"));
    fs::copy(dir.at("t/w1"), dir.at("outside/w1"), fs::copy_options::recursive);
    fs::create_directory_symlink(dir.at("outside/w1"), dir.at("swap"));
    const auto before = snapshot(dir.at("outside"));
    std::atomic<bool> done{false}, swapped{false};
    std::thread swapper([&] {
      // Once the first leaf of t/w1 is gone, the removal is inside t/w1: swap it then.
      const std::string first = dir.at("t/w1/w1/w1"), a = dir.at("t/w1"), b = dir.at("swap");
      while (!done && fs::exists(first)) std::this_thread::yield();
      if (!done && renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        swapped = true;
    });
    const Outcome o = run_args({"--remove", "--files", "4", "3", "12", "t/"}, dir.path());
    done = true;
    swapper.join();
    EXPECT_EQ(snapshot(dir.at("outside")), before) << o.err;
    if (!swapped) continue;
    ++landed;
    // The link now at t/w1 is left and reported; the directory moved away was the tree's.
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(fs::is_symlink(dir.at("t/w1")));
  }
  EXPECT_GT(landed, 0) << "no swap landed during a removal";
}

// The rename phase renames only what the plan puts there, reports the rest as checking does,
// and puts back a NAME.r only when NAME is missing and NAME.r is the tree's kind of entry.
TEST(NeverOutsideTheTree, RenamingTouchesOnlyTheTreesOwnEntries) {
  const std::vector<std::string> dirs{"2", "3", "t/"},
      files{"--files", "2", "--file-size", "10", "1", "2", "t/"};
  const struct {
    const char* what;
    const std::vector<std::string>& plan;
    void (*change)(const TempDir&);
    int status;
    std::vector<std::string> kept;  // what is left as it was (a file keeps its bytes)
    const char* out;                // in the phase line
  } cases[] = {
      {"a file and a FIFO in two leaves' places",
       dirs,
       [](const TempDir& d) {
         fs::remove(d.at("t/w1/w2"));
         write_file(d.at("t/w1/w2"), "user's");
         if (!program.windows) {
           fs::remove(d.at("t/w1/w3"));
           mkfifo(d.at("t/w1/w3").c_str(), 0600);
         }
       },
       1,
       {"t/w1/w2"},
       ""},
      {"a leaf missing, a user's file under its other name",
       dirs,
       [](const TempDir& d) {
         fs::remove(d.at("t/w2/w1"));
         write_file(d.at("t/w2/w1.r"), "user's");
       },
       1,
       {"t/w2/w1.r"},
       ""},
      {"a leaf left under its other name",
       dirs,
       [](const TempDir& d) { fs::rename(d.at("t/w2/w1"), d.at("t/w2/w1.r")); },
       0,
       {},
       "放回 1"},
      {"a file of a wrong size",
       files,
       [](const TempDir& d) { write_file(d.at("t/w1/f1"), "abc"); },
       1,
       {"t/w1/f1"},
       ""},
      {"a file missing, a directory under its other name",
       files,
       [](const TempDir& d) {
         fs::remove(d.at("t/w2/f2"));
         fs::create_directory(d.at("t/w2/f2.r"));
       },
       1,
       {"t/w2/f2.r"},
       ""},
      {"a file left under its other name",
       files,
       [](const TempDir& d) { fs::rename(d.at("t/w2/f2"), d.at("t/w2/f2.r")); },
       0,
       {},
       "放回 1"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(run_args(c.plan, dir.path()).status, 0) << c.what;
    c.change(dir);
    std::map<std::string, std::string> before;
    for (const std::string& k : c.kept)
      before[k] = fs::is_regular_file(dir.at(k)) ? read_file(dir.at(k)) : "(directory)";
    const auto names = list_tree(dir.path());
    std::vector<std::string> args{"--phases", "rename"};
    args.insert(args.end(), c.plan.begin(), c.plan.end());
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, c.status) << c.what << o.err;
    EXPECT_NE(o.out.find(native(c.out)), std::string::npos) << c.what << o.out;
    for (const auto& [k, v] : before)
      EXPECT_EQ(fs::is_regular_file(dir.at(k)) ? read_file(dir.at(k)) : "(directory)", v)
          << c.what << " " << k;
    // Nothing renamed for good: each entry under the name it had, or the one put back.
    if (c.status == 1) {
      EXPECT_EQ(list_tree(dir.path()), names) << c.what;
    } else {
      TempDir fresh;
      ASSERT_EQ(run_args(c.plan, fresh.path()).status, 0);
      EXPECT_EQ(list_tree(dir.path()), list_tree(fresh.path())) << c.what;
    }
  }
}

// Signals at any moment: nothing more is begun, the run ends by the signal, what was measured is
// kept.
TEST(Interrupts, TheRunEndsByItsSignalAndKeepsWhatItMeasured) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int signal, after_ms;
    bool results;    // the results file r.json is checked
    bool file_kept;  // v/f1 is still there afterwards (the remove phase never ran)
  } cases[] = {
      {"verify of one large sparse file",
       {"--verify", "--sparse", "--files", "1", "--file-size", "8G", "0", "1", "v/"},
       SIGINT,
       300,
       false,
       true},
      {"in a verify phase: the remove phase after it never runs",
       {"--phases", "verify,remove", "--sparse", "--files", "1", "--file-size", "8G", "0", "1",
        "v/"},
       SIGINT,
       300,
       false,
       true},
      {"between iterations of a tiny tree",
       {"--phases", "make,check,remove", "--iterations", "1000000", "--json", "r.json", "1", "3",
        "t/"},
       SIGINT,
       500,
       true,
       true},
      {"in the stat (random order) and rename phases",
       {"--phases", "make,stat,rename", "--order", "random", "--iterations", "1000000", "--json",
        "r.json", "1", "3", "t/"},
       SIGINT,
       500,
       true,
       true},
      {"SIGTERM, as a batch system sends it at a job's time limit",
       {"--phases", "make,check,remove", "--iterations", "1000000", "--json", "r.json", "1", "3",
        "t/"},
       SIGTERM,
       500,
       true,
       true},
      {"SIGHUP, a terminal or ssh session closed, in any of the phases",
       {"--phases", "make,stat,rename,check,remove", "--iterations", "1000000", "--json", "r.json",
        "1", "3", "t/"},
       SIGHUP,
       500,
       true,
       true},
      {"SIGHUP in a verify phase",
       {"--phases", "verify,remove", "--sparse", "--files", "1", "--file-size", "8G", "--json",
        "r.json", "0", "1", "v/"},
       SIGHUP,
       300,
       true,
       true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directory(dir.at("v"));
    { std::ofstream(dir.at("v/f1")); }
    fs::resize_file(dir.at("v/f1"), std::uintmax_t{8} << 30);
    RunOptions options;
    options.signal = c.signal;
    options.signal_after_ms = c.after_ms;
    const Outcome o = run_args(c.args, dir.path(), options);
    EXPECT_EQ(o.status, 128 + c.signal) << c.what << o.err;
    EXPECT_NE(o.err.find(native("已中断")), std::string::npos) << c.what << o.err;
    EXPECT_EQ(fs::exists(dir.at("v/f1")), c.file_kept) << c.what;
    if (!c.results) continue;
    const std::string first = c.args[1].substr(0, c.args[1].find(',')) + " ";
    EXPECT_NE(o.out.find(first), std::string::npos) << c.what << o.out;  // the table
    for (const std::string& e : list_tree(dir.path()))
      EXPECT_EQ(e.find(".r.json"), std::string::npos) << c.what << " left " << e;
    const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
    const auto& records = results["records"];
    ASSERT_GT(records.size(), 0u) << c.what;
    EXPECT_LT(records.size(), 3000000u) << c.what;
    for (const auto& r : records) EXPECT_TRUE(r.contains("status")) << r;
    EXPECT_EQ(records.back()["status"] == "done" ? "done" : "interrupted", records.back()["status"])
        << c.what;
    // The results say that the run was cut short, by which signal, after how many iterations.
    const auto& outcome = results["outcome"];
    EXPECT_EQ(outcome["status"], "stopped") << c.what;
    EXPECT_EQ(outcome["signal"], c.signal == SIGINT    ? "SIGINT"
                                 : c.signal == SIGTERM ? "SIGTERM"
                                                       : "SIGHUP")
        << c.what;
    const std::size_t phases =
        static_cast<std::size_t>(std::count(c.args[1].begin(), c.args[1].end(), ',')) + 1;
    const std::size_t whole = records.size() - (records.back()["status"] == "done" ? 0 : 1);
    EXPECT_EQ(outcome["iterations_done"].get<std::size_t>(), whole / phases) << c.what;
  }
}

// Started with SIGHUP ignored (nohup), wtree leaves it ignored: a closed terminal does not stop
// the run.
TEST(Interrupts, AnIgnoredHangUpStaysIgnored) {
  if (program.windows) GTEST_SKIP() << "POSIX signals";
  TempDir dir;
  RunOptions options;
  options.sighup_ignored = true;
  options.signal = SIGHUP;
  options.signal_after_ms = 100;
  const Outcome o = run_args({"--phases", "make,remove", "--iterations", "3000", "--sparse",
                              "--files", "1", "--file-size", "1G", "1", "3", "t/"},
                             dir.path(), options);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("remove 3000/3000"), std::string::npos) << o.out.substr(0, 2000);
}

// --before-phase's command never writes into results on standard output, and never outlives a
// wtree that is stopped: its process group gets the signal, and what does not end in the grace
// is ended.
TEST(BeforePhase, KeepsTheResultsWholeAndEndsWithWtree) {
  if (program.windows) GTEST_SKIP() << "POSIX signals and sh";
  {
    TempDir dir;
    const Outcome o = run_args(
        {"--phases", "make,remove", "--before-phase", "echo hi", "--json", "-", "1", "1", "t/"},
        dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(nlohmann::json::accept(o.out)) << o.out;
    EXPECT_NE(o.err.find("hi\n"), std::string::npos) << o.err;
  }
  const struct {
    const char* what;
    std::string command;
    int signal;
    bool forced;
  } cases[] = {
      {"a command that ends on the signal", "while :; do echo x >> beat; sleep 0.05; done", SIGTERM,
       false},
      {"a command that ends on Ctrl-C", "while :; do echo x >> beat; sleep 0.05; done", SIGINT,
       false},
      {"a command that ignores the signals",
       "trap '' INT TERM HUP; while :; do echo x >> beat; sleep 0.05; done", SIGTERM, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunOptions options;
    options.signal = c.signal;
    options.signal_after_ms = 500;
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = run_args({"--phases", "make,remove", "--before-phase", c.command, "--json",
                                "r.json", "1", "1", "t/"},
                               dir.path(), options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 128 + c.signal) << c.what << o.err;
    EXPECT_LT(took, std::chrono::seconds(6)) << c.what;
    EXPECT_EQ(o.err.find(native("已被强行结束")) != std::string::npos, c.forced) << c.what << o.err;
    EXPECT_TRUE(nlohmann::json::accept(read_file(dir.at("r.json")))) << c.what;
    // The command is gone: what it writes stops growing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string beats = read_file(dir.at("beat"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(beats.empty()) << c.what;
    EXPECT_EQ(read_file(dir.at("beat")), beats) << c.what;
  }
}

// A walk on a file system that stops answering (bench/latency_fs held by SIGUSR1, as a share
// whose server is gone) is said to make no progress, where its workers are, and that it goes on
// once the file system answers again; with --stall-abort the run ends with status 1 and its
// results, or, while the workers stay stuck in the system, the process ends all the same.
TEST(Stalls, AWalkThatMakesNoProgressIsSaidAndCanBeGivenUpOn) {
#ifndef LATENCY_FS
  GTEST_SKIP() << "bench/latency_fs is not built (libfuse3)";
#else
  if (program.windows) GTEST_SKIP() << "a FUSE file system";
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "mounting a FUSE file system needs root and /dev/fuse";
  const struct {
    const char* what;
    std::vector<std::string> options;
    // After the hold began. A worker stuck in the kernel keeps even an ending process until the
    // file system answers: the last case answers once wtree has said that it ends, past the 10 s
    // that stopped workers are waited for.
    int release_after_ms;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"warned, then resumed",
       {"--phases", "make"},
       2500,
       0,
       {"警告：make 1/1 已有 1 秒毫无进展（进程 0，主机 ", "线程停在：mnt/t/w",
        "make 1/1 又有进展了"}},
      {"given up on, the workers back",
       {"--stall-abort", "--phases", "make,remove"},
       2500,
       1,
       {"按 --stall-abort 停下", "错误：make 毫无进展，已停下（--stall-abort）"}},
      {"given up on, the workers stuck",
       {"--stall-abort", "--phases", "make"},
       12500,
       1,
       {"按 --stall-abort 停下", "秒内没有从系统调用返回，直接结束进程"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.at("backing"));
    fs::create_directories(dir.at("mnt"));
    pid_t fs_pid = 0;
    {
      std::vector<std::string> words{LATENCY_FS, dir.at("backing"), "2000", dir.at("mnt"), "-f"};
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ASSERT_EQ(posix_spawn(&fs_pid, LATENCY_FS, nullptr, nullptr, argv.data(), environ), 0);
    }
    struct stat mnt {
    }, parent{};
    for (int i = 0; i < 200; ++i) {
      if (stat(dir.at("mnt").c_str(), &mnt) == 0 && stat(dir.path().c_str(), &parent) == 0 &&
          mnt.st_dev != parent.st_dev)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(mnt.st_dev, parent.st_dev) << "latency_fs did not mount";
    std::thread holder([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(fs_pid, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(c.release_after_ms));
      kill(fs_pid, SIGUSR2);
    });
    std::vector<std::string> args{"--stall-after", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--json", "r.json", "--files", "1", "3", "8", "mnt/t/"});
    const Outcome o = run_args(args, dir.path());
    holder.join();
    umount2(dir.at("mnt").c_str(), MNT_DETACH);
    kill(fs_pid, SIGTERM);
    waitpid(fs_pid, nullptr, 0);
    EXPECT_EQ(o.status, c.status) << c.what << o.err;
    for (const std::string& s : c.said)
      EXPECT_NE(o.err.find(s), std::string::npos) << c.what << ": " << s << "\n" << o.err;
    if (c.release_after_ms < 10000) {  // the run ended by itself, with its results
      const std::string results = read_file(dir.at("r.json"));
      ASSERT_TRUE(nlohmann::json::accept(results)) << c.what;
      EXPECT_EQ(nlohmann::json::parse(results)["outcome"]["status"],
                c.status == 0 ? "done" : "failed")
          << c.what;
    }
  }
#endif
}

// Mounts a tmpfs of `bytes` on `dir`; the reason it can't, or "".
std::string mount_tiny_tmpfs(const TempDir& dir, std::size_t bytes) {
  if (geteuid() != 0) return "mounting a tmpfs needs root";
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("mount: ") + std::strerror(errno);
  return "";
}

TEST(ResultsFile, IsJudgedBeforeAnyWork) {
  const struct {
    const char* what;
    void (*place)(const TempDir&);
    std::string json;
    std::string err;  // the start of the line
  } cases[] = {
      {"its directory missing", [](const TempDir&) {}, "missing/r.json",
       "错误：无法写入结果文件 missing/r.json："},
      {"a directory in its place", [](const TempDir& d) { fs::create_directory(d.at("r.json")); },
       "r.json", "错误：无法写入结果文件 r.json：那里是目录、管道或设备，不是普通文件"},
      {"a FIFO with no reader in its place",
       [](const TempDir& d) {
         if (!program.windows) mkfifo(d.at("r.json").c_str(), 0600);
       },
       "r.json", "错误：无法写入结果文件 r.json：那里是目录、管道或设备，不是普通文件"},
  };
  for (const auto& c : cases) {
    if (program.windows && std::string(c.what).find("FIFO") != std::string::npos) continue;
    TempDir dir;
    fs::create_directory(dir.at("t"));
    ASSERT_EQ(run_args({"2", "3", "t/"}, dir.path()).status, 0);
    c.place(dir);
    const Outcome o =
        run_args({"--phases", "check,remove", "--json", c.json, "2", "3", "t/"}, dir.path());
    EXPECT_EQ(o.status, 2) << c.what << o.err;
    // (wine may say first that it can't read the volume's label: the file system's name is
    // asked for the results)
    EXPECT_NE(o.err.find(native(c.err)), std::string::npos) << c.what << o.err;
    EXPECT_TRUE(fs::is_directory(dir.at("t/w3/w3"))) << c.what;  // nothing was removed
  }
}

// Results options that would lose one file's contents, or the results themselves, are refused
// before anything is made.
TEST(ResultsFile, PlacesThatWouldLoseResultsAreRefusedUpFront) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--phases", "make", "--json", "x", "--csv", "x"},
       "错误：选项“--json”和“--csv”给了同一个文件 x"},
      {{"--phases", "make", "--json", "x", "--svg", "./x"},
       "错误：选项“--json”和“--svg”给了同一个文件 ./x"},
      {{"--phases", "make", "--live-csv", "d/../x", "--csv", "x"},
       "错误：选项“--csv”和“--live-csv”给了同一个文件 d/../x"},
      {{"--phases", "make", "--json", "t/w1"}, "错误：结果文件 t/w1 在要处理的目录树之内"},
      {{"--phases", "make,remove", "--csv", "t/w2/w1/r.csv"},
       "错误：结果文件 t/w2/w1/r.csv 在要处理的目录树之内"},
      {{"--live-csv", "t/w3"}, "错误：结果文件 t/w3 在要处理的目录树之内"},
      {{"--svg", "p.svg"}, "错误：选项“--svg”要与 --phases 同用"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"2", "3", "t/"});
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, 2) << c.err << o.err;
    EXPECT_EQ(o.err.rfind(native(c.err), 0), 0u) << o.err;
    EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{}) << c.err;
  }
}

// The CSV file's header, as its document lists the columns.
std::string csv_header() {
  std::string head;
  for (const std::string& c : documented_fields(RESULTS_DOC, "## Rows across runs"))
    (head += head.empty() ? "" : ",") += c;
  return head + "\n";
}
const std::string csv_head = csv_header();

// The lines of a text, without their ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> l;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    l.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return l;
}

// --csv appends whole rows under its own header only: another header is refused before any
// work, a last line without its end is ended first, runs creating one file at once write one
// header, and a label a spreadsheet would run as a formula is written as text.
TEST(ResultsFile, CsvRowsAreWholeUnderTheirOwnHeader) {
  {
    TempDir dir;
    const std::string other = "label,phase,iteration,operation,count,bytes,seconds\nx,1\n";
    write_file(dir.at("r.csv"), other);
    const Outcome o = run_args({"--phases", "make", "--csv", "r.csv", "1", "2", "t/"}, dir.path());
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(
        o.err.rfind(
            native("错误：CSV 文件 r.csv 的表头与本次要写的不同：第 1 列是“label”，应为“format”"),
            0),
        0u)
        << o.err;
    EXPECT_EQ(read_file(dir.at("r.csv")), other);
    EXPECT_FALSE(fs::exists(dir.at("t")));
  }
  {
    TempDir dir;
    write_file(dir.at("r.csv"), csv_head + "an earlier row cut short");
    ASSERT_EQ(run_args({"--phases", "make", "--csv", "r.csv", "1", "2", "t/"}, dir.path()).status,
              0);
    const auto l = lines_of(read_file(dir.at("r.csv")));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1], "an earlier row cut short");
    EXPECT_NE(l[2].find(",make,1,mkdir,"), std::string::npos) << l[2];
  }
  {
    TempDir dir;
    std::vector<std::thread> runs;
    for (int i = 0; i < 4; ++i)
      runs.emplace_back([&, i] {
        run_args({"--phases", "make,remove", "--csv", "r.csv", "--label", std::to_string(i), "1",
                  "2", "t" + std::to_string(i) + "/"},
                 dir.path());
      });
    for (auto& t : runs) t.join();
    const auto l = lines_of(read_file(dir.at("r.csv")));
    EXPECT_EQ(l.size(), 1u + 4 * 2);
    EXPECT_EQ(std::count(l.begin(), l.end(), csv_head.substr(0, csv_head.size() - 1)), 1);
  }
  const struct {
    const char* label;
    const char* cell;
  } labels[] = {{"@SUM(1+1)", "'@SUM(1+1)"},
                {"=1+2", "'=1+2"},
                {"+1", "'+1"},
                {"-1", "'-1"},
                {"\tx", "'\tx"},
                {"a=b", "a=b"},
                {"=a,b", "\"'=a,b\""},
                {"\rx", "\"'\rx\""}};
  for (const auto& c : labels) {
    TempDir dir;
    ASSERT_EQ(run_args({"--phases", "make", "--csv", "r.csv", "--label", c.label, "1", "1", "t/"},
                       dir.path())
                  .status,
              0);
    const std::string text = read_file(dir.at("r.csv"));
    // After the format and the run's identity: "2,<32 hex digits>,".
    EXPECT_EQ(text.substr(csv_head.size() + 35, std::strlen(c.cell) + 1), std::string(c.cell) + ",")
        << c.label;
  }
}

// A results path that is a symbolic link: followed, for replacing as for appending, as a
// shell's > and >> follow it; the link stays.
TEST(ResultsFile, ALinkIsFollowedToItsFileByEveryResultsOption) {
  if (program.windows) GTEST_SKIP() << "wine shows a POSIX link as the file it leads to";
  TempDir dir;
  fs::create_directory(dir.at("real"));
  for (const char* name : {"r.json", "r.csv", "live.csv", "p.svg"}) {
    write_file(dir.at(std::string("real/") + name), "old");
    fs::create_symlink(std::string("real/") + name, dir.at(name));
  }
  fs::remove(dir.at("real/live.csv"));  // a link to a file not there yet: made
  const Outcome o = run_args({"--phases", "make,remove", "--json", "r.json", "--csv", "r.csv",
                              "--live-csv", "live.csv", "--svg", "p.svg", "1", "2", "t/"},
                             dir.path());
  // The CSV's old line is no header: refused, before anything is written or made.
  EXPECT_EQ(o.status, 2) << o.err;
  write_file(dir.at("real/r.csv"), csv_head);
  const Outcome again = run_args({"--phases", "make,remove", "--json", "r.json", "--csv", "r.csv",
                                  "--live-csv", "live.csv", "--svg", "p.svg", "1", "2", "t/"},
                                 dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  for (const char* name : {"r.json", "r.csv", "live.csv", "p.svg"})
    EXPECT_TRUE(fs::is_symlink(dir.at(name))) << name;
  EXPECT_TRUE(nlohmann::json::accept(read_file(dir.at("real/r.json"))));
  EXPECT_GT(lines_of(read_file(dir.at("real/r.csv"))).size(), 1u);
  EXPECT_EQ(read_file(dir.at("real/live.csv")).rfind("format,run,", 0), 0u);
  EXPECT_NE(read_file(dir.at("real/p.svg")).find("<svg"), std::string::npos);
}

// On a full disk a row that can't be written whole is not left torn: the file is as before.
TEST(ResultsFile, ARowThatDoesNotFitLeavesNoTornRow) {
  if (program.windows) GTEST_SKIP() << "a tmpfs";
  TempDir dir, small;
  if (const std::string why = mount_tiny_tmpfs(small, 64 << 10); !why.empty()) GTEST_SKIP() << why;
  // The file's one page nearly full of whole rows, the file system full.
  std::string text = csv_head;
  while (text.size() < 4000) text += "an earlier run's row\n";
  write_file(small.at("r.csv"), text);
  {
    std::ofstream filler(small.at("filler"), std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const Outcome o = run_args(
      {"--phases", "make,remove", "--files", "4", "--csv", small.at("r.csv"), "1", "3", "t/"},
      dir.path());
  const std::string kept = read_file(small.at("r.csv"));
  umount2(small.path().c_str(), MNT_DETACH);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find(native("错误：无法写入结果文件")), std::string::npos) << o.err;
  EXPECT_EQ(kept, text);
}

TEST(ResultsFile, TheOldResultsStayUntilTheNewOnesAreWhole) {
  if (program.windows) GTEST_SKIP() << "a tmpfs and signals";
  // A file system too small for the new results: the run fails, the old file is as it was.
  {
    TempDir dir, small;
    if (const std::string why = mount_tiny_tmpfs(small, 64 << 10); !why.empty())
      GTEST_SKIP() << why;
    write_file(small.at("r.json"), "old results");
    const Outcome o = run_args({"--phases", "make,check", "--iterations", "3000", "--json",
                                small.at("r.json"), "0", "1", "t/"},
                               dir.path());
    const std::string kept = read_file(small.at("r.json"));
    const auto left = list_tree(small.path());
    umount2(small.path().c_str(), MNT_DETACH);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(native("错误：无法写入结果文件")), std::string::npos) << o.err;
    EXPECT_EQ(kept, "old results");
    EXPECT_EQ(left, std::vector<std::string>{"r.json"});  // nothing half-written beside it
  }
  // Killed at any moment while it writes: the old file, whole, or the new one, whole.
  for (const int after_ms : {100, 250, 400}) {
    TempDir dir;
    write_file(dir.at("r.json"), "old results");
    RunOptions options;
    options.signal = SIGKILL;
    options.signal_after_ms = after_ms;
    const Outcome o = run_args({"--phases", "make,check,remove", "--iterations", "1000000",
                                "--json", "r.json", "1", "2", "t/"},
                               dir.path(), options);
    EXPECT_EQ(o.status, 128 + SIGKILL);
    EXPECT_EQ(read_file(dir.at("r.json")), "old results") << after_ms;
  }
}

// Removed, not there and left add up to the plan, with one job or several.
TEST(Counts, RemovalAddsUpToThePlan) {
  const std::vector<std::string> plan = {"--files", "2", "2", "3", "t/"};  // 12 dirs, 18 files
  const struct {
    const char* what;
    void (*change)(const TempDir&);
    int status;
    std::string line;  // -v's, up to the seconds
  } cases[] = {
      {"whole", [](const TempDir&) {}, 0,
       "已删除 12 个目录和 18 个文件，0 个目录和 0 个文件本来就不在，留下 0 个目录和 0 个文件"},
      {"a first-level directory gone with all below it",
       [](const TempDir& d) { fs::remove_all(d.at("t/w1")); }, 0,
       "已删除 8 个目录和 12 个文件，4 个目录和 6 个文件本来就不在，留下 0 个目录和 0 个文件"},
      {"a file in a first-level directory's place",
       [](const TempDir& d) {
         fs::remove_all(d.at("t/w2"));
         write_file(d.at("t/w2"), "");
       },
       1, "已删除 8 个目录和 12 个文件，3 个目录和 6 个文件本来就不在，留下 1 个目录和 0 个文件"},
      {"a foreign file in a leaf", [](const TempDir& d) { write_file(d.at("t/w3/w2/x"), ""); }, 1,
       "已删除 10 个目录和 18 个文件，0 个目录和 0 个文件本来就不在，留下 2 个目录和 0 个文件"},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"1", "2"}) {
      TempDir dir;
      ASSERT_EQ(run_args(plan, dir.path()).status, 0);
      c.change(dir);
      std::vector<std::string> args = plan;
      args.insert(args.begin(), {"--remove", "-v", "--jobs", jobs});
      const Outcome o = run_args(args, dir.path());
      EXPECT_EQ(o.status, c.status) << c.what << o.err;
      EXPECT_EQ(o.out.rfind(native(c.line), 0), 0u) << c.what << " jobs " << jobs << o.out;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
