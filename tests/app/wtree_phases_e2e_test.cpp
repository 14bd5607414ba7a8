// The built wtree's timed phases as a storage engineer reads them: the line each phase says as
// it ends, the table, the JSON results file, the CSV rows appended across runs and the live CSV,
// with counts of the work done (never the plan's), natively and under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/process.h"

namespace {

ProgramUnderTest program;

std::string native(const std::string& utf8) { return program.text(utf8); }

Outcome run_args(const std::vector<std::string>& args, const std::string& dir,
                 const RunOptions& options = {}) {
  std::vector<std::string> argv = program.argv;
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, "", dir, options);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all.push_back(line);
  }
  return all;
}

// Columns a line takes: a character outside ASCII two (the texts are Chinese), whether it is
// UTF-8 or GBK.
std::size_t columns(const std::string& line) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      ++n;
      ++i;
    } else if (program.windows) {
      n += 2;
      i += 2;
    } else {
      n += c >= 0xE0 ? 2 : 1;
      i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    }
  }
  return n;
}

TEST(Phases, CountTheWorkDoneNotThePlan) {
  TempDir dir;
  ASSERT_EQ(run_args({"--files", "2", "--file-size", "1K", "2", "3", "t/"}, dir.path()).status, 0);
  // Everything there already: making makes and writes nothing, and says so.
  const Outcome o = run_args({"--phases", "make,verify,remove", "--iterations", "2", "--json",
                              "r.json", "--files", "2", "--file-size", "1K", "2", "3", "t/"},
                             dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
  ASSERT_EQ(results["records"].size(), 6u);
  const auto& first = results["records"][0]["operations"];
  EXPECT_EQ(first["mkdir"]["count"], 0);
  EXPECT_EQ(first["mkdir"]["found"], 12);
  EXPECT_EQ(first["create"]["found"], 18);
  EXPECT_FALSE(first.contains("write"));                    // nothing written at all
  const auto& again = results["records"][3]["operations"];  // made anew after the removal
  EXPECT_EQ(again["mkdir"]["count"], 12);
  EXPECT_EQ(again["write"]["bytes"], 18 * 1024);
  for (const auto& r : results["records"]) {
    EXPECT_EQ(r["status"], "done") << r;
    EXPECT_FALSE(r["workers"].empty()) << r;
    EXPECT_LE(r["first_done"].get<double>(), r["last_done"].get<double>()) << r;
    if (r["phase"] == "verify") {
      EXPECT_EQ(r["operations"]["read"]["bytes"], 18 * 1024) << r;
      EXPECT_EQ(r["operations"]["list"]["count"], 13) << r;  // the root's directory and 12
    }
    if (r["phase"] == "remove") {
      EXPECT_EQ(r["operations"]["rmdir"]["count"], 12) << r;
      EXPECT_EQ(r["operations"]["unlink"]["count"], 18) << r;
    }
    for (const auto& [kind, op] : r["operations"].items()) {
      const auto& l = op["latency_us"];
      EXPECT_LE(l["min"].get<double>(), l["p50"].get<double>()) << kind;
      EXPECT_LE(l["p50"].get<double>(), l["p99"].get<double>()) << kind;
      EXPECT_LE(l["p99"].get<double>(), l["max"].get<double>()) << kind;
    }
  }
  // The table: within 100 columns, a row a kind of operation, the found ones said.
  const std::vector<std::string> out = lines(o.out);
  for (const std::string& line : out) {
    if (line.rfind("make ", 0) == 0 && line.find('/') < line.find(' ')) continue;
    EXPECT_LE(columns(line), 100u) << line;
  }
  EXPECT_NE(o.out.find(native("已存在 6")), std::string::npos) << o.out;  // 12 and 0: 6 a pass
  for (const char* row : {"make    mkdir", "verify  read", "remove  rmdir"})
    EXPECT_NE(o.out.find(row), std::string::npos) << row << "\n" << o.out;
  // The phases said as they ended, one line each.
  for (const char* said : {"make 1/2", "verify 1/2", "remove 2/2"})
    EXPECT_NE(o.out.find(said), std::string::npos) << said;
}

TEST(Phases, TheSummaryIsWhatTheRecordsGive) {
  TempDir dir;
  const Outcome o = run_args({"--phases", "make,check,remove", "--iterations", "3", "--label",
                              "ext4-run1", "--json", "r.json", "--files", "1", "2", "4", "t/"},
                             dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
  EXPECT_EQ(results["label"], "ext4-run1");
  EXPECT_EQ(results["version"].get<std::string>().empty(), false);
  EXPECT_LT(results["start"].get<std::string>(), results["end"].get<std::string>());
  std::map<std::string, std::vector<double>> seconds, rates;
  for (const auto& r : results["records"])
    for (const auto& [kind, op] : r["operations"].items()) {
      const std::string key = r["phase"].get<std::string>() + " " + kind;
      seconds[key].push_back(r["seconds"].get<double>());
      rates[key].push_back(op["per_second"].get<double>());
    }
  ASSERT_FALSE(seconds.empty());
  const auto check = [](const nlohmann::json& s, const std::vector<double>& v,
                        const std::string& w) {
    const double mean = [&] {
      double sum = 0;
      for (const double x : v) sum += x;
      return sum / static_cast<double>(v.size());
    }();
    double squares = 0;
    for (const double x : v) squares += (x - mean) * (x - mean);
    const double stddev = std::sqrt(squares / static_cast<double>(v.size() - 1));
    EXPECT_NEAR(s["least"].get<double>(), *std::min_element(v.begin(), v.end()), 1e-9) << w;
    EXPECT_NEAR(s["most"].get<double>(), *std::max_element(v.begin(), v.end()), 1e-9) << w;
    EXPECT_NEAR(s["mean"].get<double>(), mean, 1e-9 * std::max(1.0, mean)) << w;
    EXPECT_NEAR(s["stddev"].get<double>(), stddev, 1e-6 * std::max(1.0, stddev)) << w;
  };
  for (const auto& [key, v] : seconds) {
    const std::string phase = key.substr(0, key.find(' ')), kind = key.substr(key.find(' ') + 1);
    const auto& s = results["summary"][phase][kind];
    check(s["seconds"], v, key + " seconds");
    check(s["per_second"], rates[key], key + " per_second");
  }
  EXPECT_NE(o.out.find("ext4-run1"), std::string::npos);  // the table's title
}

TEST(Phases, CsvRowsAreAppendedAcrossRuns) {
  TempDir dir;
  const std::vector<std::string> args = {"--phases", "make,remove", "--csv", "all.csv", "--label",
                                         "a, \"b\"", "2",           "2",     "t/"};
  ASSERT_EQ(run_args(args, dir.path()).status, 0);
  const std::vector<std::string> once = lines(read_file(dir.at("all.csv")));
  ASSERT_EQ(run_args(args, dir.path()).status, 0);
  const std::vector<std::string> twice = lines(read_file(dir.at("all.csv")));
  ASSERT_FALSE(once.empty());
  EXPECT_EQ(once[0],
            "label,phase,iteration,operation,count,bytes,seconds,per_second,mib_per_second,"
            "p50_us,p99_us,max_us,start");
  EXPECT_EQ(twice.size(), 2 * once.size() - 1);  // the second run's rows, no header again
  EXPECT_EQ(std::count(twice.begin(), twice.end(), once[0]), 1);
  for (std::size_t i = 1; i < twice.size(); ++i)
    EXPECT_EQ(twice[i].rfind("\"a, \"\"b\"\"\",", 0), 0u) << twice[i];  // quoted as RFC 4180
  // make: mkdir; remove: rmdir (no files planned): two rows a run.
  EXPECT_EQ(once.size(), 3u);
}

TEST(Phases, TheLiveCsvGrowsAsTheRunGoes) {
  TempDir dir;
  const Outcome o = run_args({"--phases", "make,remove", "--live-csv", "live.csv",
                              "--live-interval", "20", "--files", "4", "3", "12", "t/"},
                             dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> rows = lines(read_file(dir.at("live.csv")));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "seconds,phase,iteration,operation,count,bytes,per_second,mib_per_second");
  double last = 0;
  std::map<std::string, std::uint64_t> counts;  // phase and operation
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> f;
    std::istringstream in(rows[i]);
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    ASSERT_EQ(f.size(), 8u) << rows[i];
    const double t = std::stod(f[0]);
    EXPECT_GE(t, last) << rows[i];
    last = t;
    const std::uint64_t n = std::stoull(f[4]);
    std::uint64_t& before = counts[f[1] + " " + f[3]];
    EXPECT_GE(n, before) << rows[i];  // counts within a phase only grow
    before = n;
  }
  EXPECT_EQ(counts["make mkdir"], 12 + 144 + 1728);
  EXPECT_EQ(counts["remove unlink"], 4 * 1728);
}

TEST(Phases, TheProgressLineNamesThePhaseAndIteration) {
  if (program.windows) GTEST_SKIP() << "wine gives standard error no terminal of ours";
  TempDir dir;
  // Removing 22,620 directories takes seconds on a disk: long enough for the line to appear.
  ASSERT_EQ(run_args({"4", "12", "t/"}, dir.path()).status, 0);
  RunOptions options;
  options.stderr_on_terminal = true;
  const Outcome o = run_args({"--phases", "remove", "4", "12", "t/"}, dir.path(), options);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("remove 1/1 "), std::string::npos) << o.err;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
