// wtree-mpi with three ranks on this machine (mpirun --oversubscribe) against wtree alone: the
// same tree, the same report and the same exit status.
//
// Usage: wtree_mpi_e2e_test MPIRUN WTREE-MPI WTREE
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/process.h"

namespace {

std::string mpirun, wtree_mpi, wtree;

std::vector<std::string> mpi_argv(const std::string& ranks) {
  std::vector<std::string> argv{mpirun, "-n", ranks, "--oversubscribe"};
  if (geteuid() == 0) argv.push_back("--allow-run-as-root");
  argv.push_back(wtree_mpi);
  return argv;
}

// `out` without the lines of free inodes and space, which other programs change meanwhile.
std::string steady(const std::string& out) {
  std::string kept, line;
  for (const char ch : out) {
    line += ch;
    if (ch != '\n') continue;
    if (line.find("可用") == std::string::npos) kept += line;
    line.clear();
  }
  return kept + line;
}

TEST(WtreeMpi, ThreeRanksMakeTheTreeAndReportOfOneProcess) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> in_the_way;  // files where directories go
    int status;
  } cases[] = {
      {"whole", {"--files", "2", "--file-size", "3K", "3", "6", "t/"}, {}, 0},
      {"failures in one rank's subtrees and above the split",
       {"--files", "1", "3", "6", "t/"},
       {"t/w2/w3/w4", "t/w5/w6/w1", "t/w6"},
       1},
      {"two jobs a rank", {"--jobs", "2", "3", "7", "t/"}, {"t/w1/w1/w7"}, 1},
      {"too few for a split", {"2", "1", "t/"}, {}, 0},
      {"refused on rank 0", {"3", "x", "t/"}, {}, 2},
      // The command line's own errors, in the program's words, on rank 0 alone.
      {"a switch given a value", {"--dry-run=0", "3", "6", "t/"}, {}, 2},
      {"a value given twice", {"--files", "1", "--files", "1", "3", "6", "t/"}, {}, 2},
      {"a value missing", {"3", "6", "t/", "--jobs"}, {}, 2},
      {"a dry run", {"--dry-run", "3", "6", "t/"}, {}, 0},
  };
  for (const auto& c : cases) {
    TempDir alone, shared;
    for (const TempDir* d : {&alone, &shared})
      for (const std::string& file : c.in_the_way) {
        std::filesystem::create_directories(std::filesystem::path(d->at(file)).parent_path());
        write_file(d->at(file), "");
      }
    std::vector<std::string> one{wtree}, many = mpi_argv("3");
    one.insert(one.end(), c.args.begin(), c.args.end());
    many.insert(many.end(), c.args.begin(), c.args.end());
    const Outcome single = run_program(one, "", alone.path());
    const Outcome mpi = run_program(many, "", shared.path());
    EXPECT_EQ(single.status, c.status) << c.what << single.err;
    EXPECT_EQ(mpi.status, c.status) << c.what << mpi.err;
    EXPECT_EQ(steady(mpi.out), steady(single.out)) << c.what;
    // mpirun adds its own lines when ranks end with a failure; the report is there once, a
    // usage error pointing to wtree-mpi's own help.
    std::string report = single.err;
    if (const auto help = report.find("wtree --help"); help != std::string::npos)
      report.replace(help, 5, "wtree-mpi");
    if (report.empty()) {
      EXPECT_EQ(mpi.err, "") << c.what;
    } else {
      const auto at = mpi.err.find(report);
      EXPECT_NE(at, std::string::npos) << c.what << "\n" << mpi.err;
      EXPECT_EQ(mpi.err.find(report, at + 1), std::string::npos) << c.what << mpi.err;
    }
    EXPECT_EQ(list_tree(shared.path()), list_tree(alone.path())) << c.what;
  }
}

// Checking, verifying and removing shared among three ranks: the same report and the same tree
// as one process, on trees with a directory missing and a foreign file in it, or a file of
// another rank's share cut short or changed: the first failure's reason, worded by rank 0, is
// the one that rank found.
TEST(WtreeMpi, ThreeRanksCheckAndRemoveAsOneProcess) {
  const struct {
    const char* what;
    std::vector<std::string> plan;
    std::vector<const char*> ops;
    void (*damage)(const TempDir& d);
    const char* reason;  // in the report, when not the system's
  } cases[] = {
      {"a directory missing, a foreign file",
       {"--files", "1", "3", "6", "t/"},
       {"--check", "--remove"},
       [](const TempDir& d) {
         std::filesystem::remove_all(d.at("t/w4/w2"));
         write_file(d.at("t/w5/w6/w1/keep"), "");
       },
       nullptr},
      {"a file cut short",
       {"--files", "1", "--file-size", "10", "3", "4", "m/"},
       {"--check", "--verify"},
       [](const TempDir& d) { std::filesystem::resize_file(d.at("m/w1/w2/w1/f1"), 3); },
       "大小是 3 字节，应为 10 字节"},
      {"a file changed",
       {"--files", "1", "--file-size", "10", "3", "4", "m/"},
       {"--verify"},
       [](const TempDir& d) {
         std::string data = read_file(d.at("m/w2/w2/w1/f1"));
         data[6] = static_cast<char>(data[6] ^ 1);
         write_file(d.at("m/w2/w2/w1/f1"), data);
       },
       "第 6 字节"},
  };
  for (const auto& c : cases)
    for (const char* op : c.ops) {
      const auto fixture = [&](const TempDir& d) {
        std::vector<std::string> make{wtree};
        make.insert(make.end(), c.plan.begin(), c.plan.end());
        ASSERT_EQ(run_program(make, "", d.path()).status, 0);
        c.damage(d);
      };
      TempDir alone, shared;
      fixture(alone);
      fixture(shared);
      std::vector<std::string> one{wtree, op}, many = mpi_argv("3");
      one.insert(one.end(), c.plan.begin(), c.plan.end());
      many.push_back(op);
      many.insert(many.end(), c.plan.begin(), c.plan.end());
      const Outcome single = run_program(one, "", alone.path());
      const Outcome mpi = run_program(many, "", shared.path());
      EXPECT_EQ(single.status, 1) << c.what << op << single.err;
      EXPECT_EQ(mpi.status, 1) << c.what << op << mpi.err;
      EXPECT_NE(mpi.err.find(single.err), std::string::npos) << c.what << op << "\n" << mpi.err;
      if (c.reason != nullptr) {
        EXPECT_NE(single.err.find(c.reason), std::string::npos) << c.what << op << single.err;
      }
      EXPECT_EQ(list_tree(shared.path()), list_tree(alone.path())) << c.what << op;
    }
}

// A link in a directory's place, above the split or below it, leads to a copy of the tree's
// names outside: no rank acts through it, whatever the operation, and the counts of removal add
// up as for one process.
TEST(WtreeMpi, NoRankGoesThroughALink) {
  const std::vector<std::string> plan = {"--files", "1", "--file-size", "100", "3", "6", "t/"};
  for (const char* link : {"w2", "w4/w5", "w6/w1/w3"}) {
    for (const char* op : {"", "--check", "--remove"}) {
      TempDir dir;
      std::vector<std::string> make{wtree};
      make.insert(make.end(), plan.begin(), plan.end());
      ASSERT_EQ(run_program(make, "", dir.path()).status, 0);
      const std::string outside = dir.at(std::string("outside/") + link);
      std::filesystem::create_directories(std::filesystem::path(outside).parent_path());
      std::filesystem::copy(dir.at(std::string("t/") + link), outside,
                            std::filesystem::copy_options::recursive);
      std::filesystem::remove_all(dir.at(std::string("t/") + link));
      std::filesystem::create_directory_symlink(outside, dir.at(std::string("t/") + link));
      const auto before = list_tree(dir.at("outside"));
      std::vector<std::string> many = mpi_argv("3");
      if (*op != '\0') many.push_back(op);
      many.push_back("-v");
      many.insert(many.end(), plan.begin(), plan.end());
      const Outcome o = run_program(many, "", dir.path());
      const std::string what = std::string(link) + " " + op;
      EXPECT_EQ(o.status, 1) << what << o.err;
      EXPECT_EQ(list_tree(dir.at("outside")), before) << what;
      for (const auto& e : list_tree(dir.at("outside"))) {
        if (e.back() != '/') {
          EXPECT_EQ(read_file(dir.at("outside/" + e)).size(), 100u) << e;
        }
      }
      EXPECT_TRUE(std::filesystem::is_symlink(dir.at(std::string("t/") + link))) << what;
    }
  }
}

// After a removal stopped part way (here: parts removed by hand), the counts of the next one
// add up to the plan, as one process gives them.
TEST(WtreeMpi, RemovalCountsAddUpAsForOneProcess) {
  const std::vector<std::string> plan = {"--files", "2", "3", "6", "t/"};
  TempDir alone, shared;
  for (const TempDir* d : {&alone, &shared}) {
    std::vector<std::string> make{wtree};
    make.insert(make.end(), plan.begin(), plan.end());
    ASSERT_EQ(run_program(make, "", d->path()).status, 0);
    std::filesystem::remove_all(d->at("t/w2"));
    std::filesystem::remove_all(d->at("t/w5/w3"));
    std::filesystem::remove(d->at("t/w6/w6/w6/f2"));
  }
  std::vector<std::string> one{wtree, "--remove", "-v"}, many = mpi_argv("3");
  one.insert(one.end(), plan.begin(), plan.end());
  many.insert(many.end(), {"--remove", "-v"});
  many.insert(many.end(), plan.begin(), plan.end());
  const Outcome single = run_program(one, "", alone.path());
  const Outcome mpi = run_program(many, "", shared.path());
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(mpi.status, 0) << mpi.err;
  // Up to the seconds.
  const std::string counts = single.out.substr(0, single.out.find("用时"));
  EXPECT_NE(counts.find("本来就不在"), std::string::npos) << single.out;
  EXPECT_EQ(mpi.out.substr(0, mpi.out.find("用时")), counts);
}

// Ranks 1 and 2 in a directory of their own, where rank 0's relative root is not: as ranks on
// machines whose ROOT is a local directory of the same name. Before any work every rank must
// find the mark rank 0 left in its root, so nothing is made, checked or removed anywhere: not
// in their copy (even one that holds the tree's top, or the whole tree), not in rank 0's.
TEST(WtreeMpi, RanksThatDoNotSeeRankZerosRootDoNothing) {
  const std::vector<std::string> plan = {"--files", "1", "2", "4", "t/"};
  const struct {
    const char* what;
    std::vector<std::string> op;
    const char* here;       // the tree rank 0 sees: "whole", or nothing
    const char* elsewhere;  // ranks 1 and 2's: nothing, "top" (t/w1 ... t/w4) or "whole"
    const char* why;
  } cases[] = {
      {"make, no root there", {}, "", "", "No such file or directory"},
      {"make, the tree's top there", {}, "", "top", "那里没有进程 0 这次留下的标记"},
      {"check, a whole copy there", {"--check", "-v"}, "whole", "whole", "没有进程 0"},
      {"verify, a whole copy there", {"--verify"}, "whole", "whole", "没有进程 0"},
      {"remove, a whole copy there", {"--remove"}, "whole", "whole", "没有进程 0"},
      {"phases, the top there", {"--phases", "make,check,remove"}, "", "top", "没有进程 0"},
  };
  for (const auto& c : cases) {
    TempDir here, elsewhere;
    const auto fill = [&](const TempDir& d, const std::string& how) {
      if (how.empty()) return;
      std::vector<std::string> make{wtree};
      if (how == "top")
        make.insert(make.end(), {"1", "4", "t/"});
      else
        make.insert(make.end(), plan.begin(), plan.end());
      ASSERT_EQ(run_program(make, "", d.path()).status, 0);
    };
    fill(here, c.here);
    fill(elsewhere, c.elsewhere);
    const auto here_before = list_tree(here.path());
    const auto elsewhere_before = list_tree(elsewhere.path());
    std::vector<std::string> run{wtree_mpi};
    run.insert(run.end(), c.op.begin(), c.op.end());
    run.insert(run.end(), plan.begin(), plan.end());
    std::vector<std::string> argv{mpirun, "--oversubscribe"};
    if (geteuid() == 0) argv.push_back("--allow-run-as-root");
    argv.insert(argv.end(), {"-n", "1", "-wdir", here.path()});
    argv.insert(argv.end(), run.begin(), run.end());
    argv.insert(argv.end(), {":", "-n", "2", "-wdir", elsewhere.path()});
    argv.insert(argv.end(), run.begin(), run.end());
    const Outcome o = run_program(argv, "", here.path());
    EXPECT_EQ(o.status, 1) << c.what << o.err;
    for (const char* rank : {"进程 1", "进程 2"}) {
      const auto at = o.err.find(std::string(rank) + "（主机 ");
      ASSERT_NE(at, std::string::npos) << c.what << o.err;
      const std::string line = o.err.substr(at, o.err.find('\n', at) - at);
      EXPECT_NE(line.find("t/ 看到的不是进程 0 的文件系统"), std::string::npos) << line;
      EXPECT_NE(line.find(c.why), std::string::npos) << c.what << line;
    }
    EXPECT_NE(o.err.find("什么都没有做"), std::string::npos) << c.what << o.err;
    EXPECT_EQ(o.out, "") << c.what;  // no report of a walk, no phase
    EXPECT_EQ(list_tree(elsewhere.path()), elsewhere_before) << c.what;
    EXPECT_EQ(list_tree(here.path()), here_before) << c.what;  // the mark gone, no root made
  }
}

// --rank-shift: a rank looks at the subtrees of the rank N after it. Split below w1 ... w4:
// share 0 is w1 and w4 (16 directories and files), shares 1 and 2 one subtree each (8), and
// rank 0 also looks at the four above the split. What each rank counted, in the results file,
// says whose share it took.
TEST(WtreeMpi, ARankShiftLooksAtAnotherRanksShare) {
  TempDir dir;
  ASSERT_EQ(run_program({wtree, "--files", "1", "2", "4", "t/"}, "", dir.path()).status, 0);
  const struct {
    const char* shift;
    std::vector<std::uint64_t> counts;  // rank 0's, 1's, 2's
  } cases[] = {{"0", {20, 8, 8}}, {"1", {12, 8, 16}}, {"2", {12, 16, 8}}, {"3", {20, 8, 8}}};
  for (const auto& c : cases) {
    std::vector<std::string> argv = mpi_argv("3");
    argv.insert(argv.end(), {"--phases", "check", "--rank-shift", c.shift, "--json", "r.json",
                             "--files", "1", "2", "4", "t/"});
    const Outcome o = run_program(argv, "", dir.path());
    EXPECT_EQ(o.status, 0) << c.shift << o.err;
    const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
    std::vector<std::uint64_t> counts(3);
    for (const auto& w : results["records"][0]["workers"])
      counts.at(w["rank"].get<std::size_t>()) += w["count"].get<std::uint64_t>();
    EXPECT_EQ(counts, c.counts) << c.shift;
  }
}

// The phases of one kind shared among three ranks count what one process counts, kind by
// kind, and leave what it leaves (the root alone).
TEST(WtreeMpi, PhasesOfOneKindCountAsOneProcess) {
  const std::vector<std::string> args{"--phases",    "mkdir,create,stat,read,unlink,rmdir",
                                      "--json",      "r.json",
                                      "--files",     "2",
                                      "--file-size", "1K",
                                      "3",           "6",
                                      "t/"};
  const auto counts = [](const std::string& json) {
    std::map<std::string, std::uint64_t> c;
    const auto results = nlohmann::json::parse(json);
    for (const auto& r : results["records"]) {
      const std::string phase = r["phase"];
      for (const auto& [kind, op] : r["operations"].items()) {
        // The openings and looks on the way down depend on where the tree is split.
        if (kind == "open" || (kind == "stat" && phase != "stat")) continue;
        c[phase + " " + kind] += op["count"].get<std::uint64_t>();
      }
    }
    return c;
  };
  TempDir alone, shared;
  std::vector<std::string> one{wtree}, many = mpi_argv("3");
  one.insert(one.end(), args.begin(), args.end());
  many.insert(many.end(), args.begin(), args.end());
  ASSERT_EQ(run_program(one, "", alone.path()).status, 0);
  const Outcome mpi = run_program(many, "", shared.path());
  ASSERT_EQ(mpi.status, 0) << mpi.err;
  const auto single = counts(read_file(alone.at("r.json")));
  EXPECT_EQ(counts(read_file(shared.at("r.json"))), single);
  EXPECT_EQ(single.at("mkdir mkdir"), 258u);  // 6 + 36 + 216
  EXPECT_EQ(single.at("read read"), 432u);
  EXPECT_EQ(single.at("stat stat"), 258u + 432);
  EXPECT_EQ(list_tree(shared.path()), list_tree(alone.path()));
  // Where it ran: the system and rank 0's host, each rank's host, and in every record each
  // rank's part; the table's balance with the slowest rank over the fastest.
  const auto results = nlohmann::json::parse(read_file(shared.at("r.json")));
  EXPECT_NE(results["machine"]["system"], "");
  EXPECT_NE(results["machine"]["host"], "");
  ASSERT_EQ(results["rank_hosts"].size(), 3u);
  for (const auto& host : results["rank_hosts"]) EXPECT_NE(host, "");
  for (const auto& r : results["records"]) {
    ASSERT_EQ(r["ranks"].size(), 3u) << r["phase"];
    std::uint64_t count = 0;
    for (const auto& rank : r["ranks"]) count += rank["count"].get<std::uint64_t>();
    std::uint64_t by_workers = 0;
    for (const auto& w : r["workers"]) by_workers += w["count"].get<std::uint64_t>();
    EXPECT_EQ(count, by_workers) << r["phase"];
    EXPECT_EQ(r["ranks"][1]["host"], results["rank_hosts"][1]);
    // Each rank's own calls of the phase's kind add up to the phase's (removal aside: rank 0
    // removes the levels above the split once the others' parts are in).
    const std::string phase = r["phase"];
    if (phase == "rmdir") continue;
    std::uint64_t calls = 0, timed = 0;
    for (const auto& rank : r["ranks"])
      if (rank["operations"].contains(phase)) {
        calls += rank["operations"][phase]["count"].get<std::uint64_t>();
        timed += rank["operations"][phase]["latency_us"]["count"].get<std::uint64_t>();
      }
    EXPECT_EQ(calls, r["operations"][phase]["count"]) << phase;
    EXPECT_EQ(timed, r["operations"][phase]["latency_us"]["count"]) << phase;
  }
  EXPECT_NE(mpi.out.find("最慢/最快"), std::string::npos) << mpi.out;
}

// A usage error in each language points to wtree-mpi's help, not wtree's, and names the word;
// the table of a timed run names the ranks.
TEST(WtreeMpi, SpeaksTheUsersLanguageAndPointsToItsOwnHelp) {
  const struct {
    const char* lang;
    const char* error;  // for --bogus
    const char* ranks;  // in the table's title
  } cases[] = {
      {"", "错误：无法识别的参数“--bogus”（用法见 wtree-mpi --help）\n", "；MPI 进程：2"},
      {"en_US.UTF-8", "error: unrecognized argument \"--bogus\" (see wtree-mpi --help)\n",
       "; ranks: 2"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunOptions user;
    if (*c.lang) user.locale = {{"LANG", c.lang}};
    std::vector<std::string> argv = mpi_argv("1");
    argv.push_back("--bogus");
    const Outcome wrong = run_program(argv, "", dir.path(), user);
    EXPECT_EQ(wrong.status, 2) << c.lang;
    EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n') + 1), c.error) << wrong.err;
    argv = mpi_argv("2");
    argv.insert(argv.end(), {"--phases", "make,remove", "2", "3", "t/"});
    const Outcome timed = run_program(argv, "", dir.path(), user);
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_NE(timed.out.find(c.ranks), std::string::npos) << timed.out;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: wtree_mpi_e2e_test MPIRUN WTREE-MPI WTREE\n");
    return 2;
  }
  mpirun = argv[1];
  wtree_mpi = argv[2];
  wtree = argv[3];
  if (geteuid() == 0) {  // Open MPI refuses root without both of these as well as the option
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  }
  return RUN_ALL_TESTS();
}
