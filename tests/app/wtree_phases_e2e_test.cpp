// The built wtree's timed phases as a storage engineer reads them: the line each phase says as
// it ends, the table, the JSON results file, the CSV rows appended across runs and the live CSV,
// with counts of the work done (never the plan's), natively and under wine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "console/display_width.h"
#include "tests/support/process.h"

namespace {

// The whole path of a program on PATH, or "" when it is not there.
std::string system_has(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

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

// The fields of a CSV row, quoted ones (RFC 4180) unquoted.
std::vector<std::string> csv_fields(const std::string& row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Columns a line of the program's output takes on a terminal, by the toolkit's measure.
std::size_t columns(const std::string& line) { return term::display_width(program.utf8(line)); }

// The column where `heading` ends in the line `header`, or 0 when it is not there.
std::size_t ends_at(const std::string& header, const char* heading) {
  const std::string line = program.utf8(header);
  const auto at = line.find(heading);
  return at == std::string::npos ? 0
                                 : term::display_width(line.substr(0, at + std::strlen(heading)));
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
  EXPECT_EQ(first["create"]["bytes"], 0);                   // nothing written at all
  const auto& again = results["records"][3]["operations"];  // made anew after the removal
  EXPECT_EQ(again["mkdir"]["count"], 12);
  EXPECT_EQ(again["create"]["bytes"], 18 * 1024);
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
  EXPECT_NE(o.out.find(native("已存在 6")), std::string::npos) << o.out;  // 12 and 0: 6 a pass
  for (const char* row : {"make    mkdir", "verify  read", "remove  rmdir"})
    EXPECT_NE(o.out.find(row), std::string::npos) << row << "\n" << o.out;
  // The phases said as they ended, one line each.
  for (const char* said : {"make 1/2", "verify 1/2", "remove 2/2"})
    EXPECT_NE(o.out.find(said), std::string::npos) << said;
}

// The table in each language, with the longest names (every phase, every kind, a note): within
// 100 columns, its title naming the plan, the jobs and the file system, each heading with its
// unit ending where its column ends, each column's numbers in one format; the picture in
// English needs no CJK font.
TEST(Phases, TheTableFitsAReportInEachLanguage) {
  const struct {
    const char* lang;  // LANG, as the user set it
    std::vector<std::pair<const char*, std::size_t>> headings;
    std::vector<std::pair<const char*, std::size_t>> latency_headings;
    std::vector<const char*> title;  // what its two lines say
    bool ascii_picture;
  } cases[] = {
      {"",
       {{"阶段", 4},
        {"操作", 12},
        {"次数", 26},
        {"用时 秒", 36},
        {"最少次/秒", 47},
        {"平均次/秒", 58},
        {"最多次/秒", 69},
        {"标准差", 80},
        {"MiB/秒", 89},
        {"备注", 94}},
       {{"最小 微秒", 26}, {"p50 微秒", 48}, {"p99.9 微秒", 81}, {"最大 微秒", 92}},
       {"2 × 3，每个叶子目录 2 个 1 KiB 的文件", "make,stat,rename,verify,remove，2 遍", "线程：2",
        "文件系统："},
       false},
      {"en_US.UTF-8",
       {{"Phase", 5},
        {"Op", 10},
        {"Count", 26},
        {"Time s", 36},
        {"Min ops/s", 47},
        {"Mean ops/s", 58},
        {"Max ops/s", 69},
        {"Stddev", 80},
        {"MiB/s", 89},
        {"Note", 94}},
       {{"Min us", 26}, {"p50 us", 48}, {"p99.9 us", 81}, {"Max us", 92}},
       {"2 x 3, 2 files of 1 KiB in each leaf", "make,stat,rename,verify,remove; iterations: 2",
        "jobs: 2", "file system: "},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    TempDir dir;
    RunOptions user;
    if (*c.lang) user.locale = {{"LANG", c.lang}};
    // Made before, so that making finds it all there and says so in its note.
    ASSERT_EQ(run_args({"--files", "2", "--file-size", "1K", "2", "3", "t/"}, dir.path()).status,
              0);
    const Outcome o =
        run_args({"--phases", "make,stat,rename,verify,remove", "--iterations", "2", "--jobs", "2",
                  "--svg", "run.svg", "--files", "2", "--file-size", "1K", "2", "3", "t/"},
                 dir.path(), user);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> out = lines(o.out);
    const auto starting = [&](const std::string& head) {
      return std::find_if(out.begin(), out.end(), [&](const std::string& line) {
        return program.utf8(line).rfind(head, 0) == 0;
      });
    };
    const auto header = starting(c.headings[0].first);
    ASSERT_NE(header, out.end()) << o.out;
    ASSERT_GE(header - out.begin(), 2) << o.out;
    const std::string title = program.utf8(header[-2]) + '\n' + program.utf8(header[-1]);
    for (const char* said : c.title) EXPECT_NE(title.find(said), std::string::npos) << title;
    for (auto line = header - 2; line != out.end(); ++line)
      EXPECT_LE(columns(*line), 100u) << *line;
    for (const auto& [heading, ends] : c.headings)
      EXPECT_EQ(ends_at(*header, heading), ends) << heading << "\n" << *header;
    // Its rows: ASCII, a column a byte, until the legend. Each field ends at its heading's
    // column, and every number of a column is written alike (whole rates, never 10.1k beside
    // 9363; seconds to the millisecond); a note too long for the row goes under it.
    std::size_t rows = 0;
    for (auto it = header + 1; it != out.end() && !it->empty(); ++it) {
      const std::string& r = *it;
      if (r[0] == ' ') continue;
      if (r[0] < 'a' || r[0] > 'z') break;
      ++rows;
      ASSERT_GE(r.size(), 80u) << r;
      for (const std::size_t end : {26u, 36u, 47u, 58u, 69u, 80u})
        EXPECT_TRUE(r[end - 1] != ' ' && r[end] == ' ') << end << "\n" << r;
      for (const std::size_t end : {47u, 58u, 69u}) {
        const std::size_t begin = r.rfind(' ', end - 1) + 1;
        EXPECT_EQ(r.substr(begin, end - begin).find_first_not_of("0123456789"), std::string::npos)
            << r;
      }
      EXPECT_EQ(r.substr(27, 9).find('.'), 5u) << r;
    }
    EXPECT_GE(rows, 9u) << o.out;
    // The latencies' headings end where their columns of tenths do.
    const auto latencies = std::find_if(header + 1, out.end(), [&](const std::string& line) {
      return line.find("p50") != std::string::npos;
    });
    ASSERT_NE(latencies, out.end());
    for (const auto& [heading, ends] : c.latency_headings)
      EXPECT_EQ(ends_at(*latencies, heading), ends) << heading << "\n" << *latencies;
    const std::string& mkdir_latency = latencies[1];
    for (const std::size_t end : {26u, 48u, 81u, 92u})
      EXPECT_EQ(mkdir_latency.substr(end - 2, 2)[0], '.') << mkdir_latency;
    const std::string svg = read_file(dir.at("run.svg"));
    if (c.ascii_picture) {
      EXPECT_EQ(std::find_if(svg.begin(), svg.end(), [](char b) { return b & 0x80; }), svg.end())
          << "a character beyond ASCII in the English picture";
    }
  }
}

// One kind a phase, as metadata benchmarks time them: each phase does its kind alone (with the
// openings and looks on its way down beside it, rated over their own busy time), whatever
// else the plan holds, so the mkdir phase with files in the plan counts what it counts
// without; the phases together leave the root alone, as make and remove do.
TEST(Phases, OneKindAPhase) {
  const struct {
    const char* files;
    std::map<std::string, std::map<std::string, std::uint64_t>> counts;  // phase: kind: count
  } cases[] = {
      {"2",
       {{"mkdir", {{"mkdir", 12}}},
        {"create", {{"create", 18}, {"open", 12}}},
        {"stat", {{"stat", 30}, {"open", 12}}},
        {"read", {{"read", 18}, {"open", 12}}},
        {"unlink", {{"unlink", 18}, {"open", 12}}},
        {"rmdir", {{"rmdir", 12}}}}},
      {"0",
       {{"mkdir", {{"mkdir", 12}}},
        {"stat", {{"stat", 12}, {"open", 3}}},
        {"rmdir", {{"rmdir", 12}}}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome o = run_args({"--phases", "mkdir,create,stat,read,unlink,rmdir", "--json",
                                "r.json", "--files", c.files, "--file-size", "1K", "2", "3", "t/"},
                               dir.path());
    ASSERT_EQ(o.status, 0) << c.files << o.err;
    const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
    std::map<std::string, std::map<std::string, std::uint64_t>> counts;
    for (const auto& r : results["records"]) {
      const std::string phase = r["phase"];
      for (const auto& [kind, op] : r["operations"].items()) {
        if (op["count"] == 0) continue;
        counts[phase][kind] = op["count"].get<std::uint64_t>();
        // The phase's own kind over the phase's time, the others over their busy time.
        EXPECT_EQ(op["rate_over"], kind == phase ? "phase" : "busy") << phase << " " << kind;
        if (kind == phase) {
          EXPECT_NEAR(op["per_second"].get<double>(),
                      op["count"].get<double>() / r["seconds"].get<double>(),
                      op["per_second"].get<double>() * 1e-9)
              << phase;
        }
      }
      if (std::string(c.files) != "0" && (phase == "create" || phase == "read")) {
        EXPECT_EQ(r["operations"][phase]["bytes"], 18 * 1024) << phase;
      }
    }
    EXPECT_EQ(counts, c.counts) << c.files;
    // One iteration: no spread to speak of.
    EXPECT_TRUE(results["summary"]["mkdir"]["mkdir"]["per_second"]["stddev"].is_null());
    EXPECT_EQ(std::filesystem::directory_iterator(dir.at("t")),
              std::filesystem::directory_iterator())
        << "the root alone is left";
  }
}

// The paths of a JSON value's leaves: objects by key (the kinds of operation as <kind>, the
// summary's phases as <phase>), arrays of objects as name[].
void leaves(const nlohmann::json& j, const std::string& path, std::set<std::string>& out) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      std::string name = key;
      if (path.ends_with("operations") || path == "summary.<phase>") name = "<kind>";
      if (path == "summary") name = "<phase>";
      leaves(value, path.empty() ? name : path + "." + name, out);
    }
  } else if (j.is_array() && !j.empty() && j[0].is_object()) {
    for (const auto& e : j) leaves(e, path + "[]", out);
  } else {
    out.insert(path);
  }
}

// Every field the results files hold is in docs/results.md, and every field it lists is
// written: the JSON's (those that only some runs have aside), the CSV's and the live CSV's
// columns in their order.
TEST(Phases, TheResultsFilesHoldWhatTheirDocumentLists) {
  TempDir dir;
  const Outcome o = run_args(
      {"--phases", "make,stat,verify,remove", "--jobs", "auto", "--json", "r.json", "--csv",
       "r.csv", "--live-csv", "l.csv", "--files", "1", "--file-size", "1K", "2", "3", "t/"},
      dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  std::set<std::string> written;
  leaves(nlohmann::json::parse(read_file(dir.at("r.json"))), "", written);
  const std::vector<std::string> listed = documented_fields(RESULTS_DOC, "## The results file");
  ASSERT_FALSE(listed.empty());
  const auto covered = [&](const std::string& path) {
    return std::any_of(listed.begin(), listed.end(), [&](const std::string& d) {
      return path == d || path.rfind(d + ".", 0) == 0;
    });
  };
  for (const std::string& path : written) EXPECT_TRUE(covered(path)) << "not documented: " << path;
  for (const std::string& d : listed) {
    if (d.rfind("records[].ranks[]", 0) == 0 || d == "records[].sync_seconds" ||
        d == "outcome.signal")
      continue;  // wtree-mpi's, --sync's, a signal's
    const bool there = std::any_of(written.begin(), written.end(), [&](const std::string& path) {
      return path == d || path.rfind(d + ".", 0) == 0;
    });
    EXPECT_TRUE(there) << "documented, not written: " << d;
  }
  const auto header = [&](const char* file) {
    const std::string text = read_file(dir.at(file));
    std::vector<std::string> columns;
    std::istringstream in(text.substr(0, text.find('\n')));
    for (std::string c; std::getline(in, c, ',');) columns.push_back(c);
    return columns;
  };
  const std::vector<std::string> csv = documented_fields(RESULTS_DOC, "## Rows across runs");
  EXPECT_EQ(header("r.csv"), csv);
  std::vector<std::string> live(csv.begin(), csv.begin() + 18);  // the run's columns
  for (const std::string& c : documented_fields(RESULTS_DOC, "## The run as it goes"))
    live.push_back(c);
  EXPECT_EQ(header("l.csv"), live);
}

TEST(Phases, TheSummaryIsWhatTheRecordsGive) {
  TempDir dir;
  const Outcome o =
      run_args({"--phases", "make,check,remove", "--iterations", "3", "--label", "ext4-run1",
                "--json", "r.json", "--csv", "r.csv", "--files", "1", "2", "4", "t/"},
               dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string raw = read_file(dir.at("r.json"));
  const auto results = nlohmann::json::parse(raw);
  EXPECT_EQ(results["label"], "ext4-run1");
  // Numbers in plain notation, the small deviations of seconds too.
  EXPECT_FALSE(std::regex_search(raw, std::regex("[:,\\[] ?-?[0-9.]+[eE][-+]?[0-9]"))) << raw;
  // Latency that merges: a record's buckets hold its calls, and the records' buckets added up
  // are the summary's, bucket for bucket.
  std::map<std::string, std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t>> merged;
  for (const auto& r : results["records"])
    for (const auto& [kind, op] : r["operations"].items()) {
      std::uint64_t calls = 0;
      for (const auto& b : op["latency_us"]["buckets"]) {
        calls += b[2].get<std::uint64_t>();
        merged[r["phase"].get<std::string>() + " " + kind][{b[0], b[1]}] +=
            b[2].get<std::uint64_t>();
      }
      EXPECT_EQ(calls, op["latency_us"]["count"]) << kind;
    }
  for (const auto& [key, buckets] : merged) {
    const auto& summary =
        results["summary"][key.substr(0, key.find(' '))][key.substr(key.find(' ') + 1)];
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> theirs;
    for (const auto& b : summary["latency_us"]["buckets"]) theirs[{b[0], b[1]}] = b[2];
    EXPECT_EQ(theirs, buckets) << key;
  }
  // The CSV's numbers read back as the JSON's, to the last bit.
  const std::vector<std::string> rows = lines(read_file(dir.at("r.csv")));
  const std::vector<std::string> columns = csv_fields(rows.at(0));
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                    columns.begin());
  };
  ASSERT_GT(rows.size(), 1u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = csv_fields(rows[i]);
    const std::size_t iteration = std::stoul(f.at(column("iteration")));
    const std::string phase = f.at(column("phase")), kind = f.at(column("operation"));
    const auto record = std::find_if(results["records"].begin(), results["records"].end(),
                                     [&](const nlohmann::json& r) {
                                       return r["phase"] == phase && r["iteration"] == iteration;
                                     });
    ASSERT_NE(record, results["records"].end()) << rows[i];
    EXPECT_EQ(std::stod(f.at(column("seconds"))), (*record)["seconds"].get<double>()) << rows[i];
    EXPECT_EQ(std::stod(f.at(column("per_second"))),
              (*record)["operations"][kind]["per_second"].get<double>())
        << rows[i];
    EXPECT_EQ(f.at(column("run")), results["run"]) << rows[i];
    EXPECT_EQ(f.at(column("per_second")).find_first_of("eE"), std::string::npos) << rows[i];
  }
  EXPECT_EQ(results["version"].get<std::string>().empty(), false);
  EXPECT_LT(results["start"].get<std::string>(), results["end"].get<std::string>());
  EXPECT_EQ(results["outcome"], (nlohmann::json{{"status", "done"}, {"iterations_done", 3}}));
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
  std::string documented;
  for (const std::string& c : documented_fields(RESULTS_DOC, "## Rows across runs"))
    (documented += documented.empty() ? "" : ",") += c;
  EXPECT_EQ(once[0], documented);
  EXPECT_EQ(twice.size(), 2 * once.size() - 1);  // the second run's rows, no header again
  EXPECT_EQ(std::count(twice.begin(), twice.end(), once[0]), 1);
  // The format, the run (one identity a run), the label quoted as RFC 4180.
  std::set<std::string> runs;
  for (std::size_t i = 1; i < twice.size(); ++i) {
    EXPECT_EQ(twice[i].find(",\"a, \"\"b\"\"\","), 34u) << twice[i];
    runs.insert(twice[i].substr(0, 34));
  }
  EXPECT_EQ(runs.size(), 2u);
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
  double last = 0;
  std::map<std::string, std::uint64_t> counts;  // phase and operation
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // After the run's 18 fields: seconds, phase, iteration, operation, count, ...
    std::vector<std::string> f = csv_fields(rows[i]);
    ASSERT_EQ(f.size(), 30u) << rows[i];
    f.erase(f.begin(), f.begin() + 18);
    const double t = std::stod(f[0]);
    EXPECT_GE(t, last) << rows[i];
    last = t;
    const std::uint64_t n = std::stoull(f[4]);
    std::uint64_t& before = counts[f[1] + " " + f[3]];
    EXPECT_GE(n, before) << rows[i];  // counts within a phase only grow
    // The latency of the calls since the row before: percentiles in order, or none at all
    // when it made none.
    if (n > before) {
      ASSERT_FALSE(f[8].empty()) << rows[i];
      EXPECT_LE(std::stod(f[8]), std::stod(f[10])) << rows[i];   // p50 <= p99
      EXPECT_LE(std::stod(f[10]), std::stod(f[11])) << rows[i];  // p99 <= p99.9
    } else {
      EXPECT_TRUE(f[8].empty() && f[11].empty()) << rows[i];
    }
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

TEST(Phases, StatAndRenameLeaveTheTreeAsPlanned) {
  TempDir dir;
  const Outcome o = run_args({"--phases", "make,stat,rename,check,remove", "--order", "random",
                              "--seed", "7", "--json", "r.json", "--files", "2", "2", "5", "t/"},
                             dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
  std::map<std::string, nlohmann::json> ops;
  for (const auto& r : results["records"]) ops[r["phase"]] = r["operations"];
  EXPECT_EQ(ops["stat"]["stat"]["count"], 30 + 50);     // every entry once
  EXPECT_EQ(ops["rename"]["rename"]["count"], 2 * 50);  // each file there and back
  EXPECT_EQ(ops["check"]["stat"]["count"], 50);         // and all there after it
  EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"r.json", "t/"}));
}

TEST(Phases, ARenameStoppedPartWayLeavesEveryEntryUnderOneOfItsNames) {
  if (program.windows) GTEST_SKIP() << "SIGINT does not reach a program under wine as Ctrl-C";
  TempDir dir;
  const std::vector<std::string> tree = {"--files", "8", "2", "60", "t/"};  // 28,800 files
  std::vector<std::string> make = tree;
  ASSERT_EQ(run_args(make, dir.path()).status, 0);
  // Renaming many times over, stopped a moment after it starts: part way through a pass
  // whatever the machine's speed (a file under its other name lasts too short a time to wait
  // for).
  RunOptions stop;
  stop.signal_after_ms = 500;
  std::vector<std::string> rename = {"--phases", "rename"};
  rename.insert(rename.end(), tree.begin(), tree.end());
  std::vector<std::string> many = {"--iterations", "1000"};
  many.insert(many.end(), rename.begin(), rename.end());
  const Outcome stopped = run_args(many, dir.path(), stop);
  EXPECT_EQ(stopped.status, 128 + 2) << stopped.err;
  // Every file under its own name again, or (killed between the two) the next run puts it back.
  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), tree.begin(), tree.end());
  EXPECT_EQ(run_args(check, dir.path()).status, 0);
  // One left under its other name, as a kill between the two renames leaves it.
  std::filesystem::rename(dir.at("t/w7/w3/f5"), dir.at("t/w7/w3/f5.r"));
  EXPECT_EQ(run_args(rename, dir.path()).status, 0);
  EXPECT_EQ(run_args(check, dir.path()).status, 0);
}

// --jobs auto: the width it chose, in the results and after the count of a single operation.
TEST(Phases, TheWidthChosenIsSaid) {
  TempDir dir;
  const Outcome o = run_args(
      {"--phases", "make,check,remove", "--jobs", "auto", "--json", "r.json", "3", "4", "t/"},
      dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
  EXPECT_EQ(results["jobs"], "auto");
  for (const auto& r : results["records"]) EXPECT_GE(r.value("jobs_chosen", 0), 1) << r;
  const Outcome made = run_args({"--jobs", "auto", "-v", "3", "4", "u/"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find(native("（--jobs auto 选了 ")), std::string::npos) << made.out;
}

TEST(Phases, CacheControlBetweenPhases) {
  TempDir dir;
  // The user's command before each phase, with its phase and iteration; --sync after each.
  const std::string log = program.windows ? "echo %WTREE_PHASE% %WTREE_ITERATION%>>log.txt"
                                          : "echo $WTREE_PHASE $WTREE_ITERATION >> log.txt";
  std::vector<std::string> args = {
      "--phases", "make,remove", "--iterations", "2",      "--before-phase",
      log,        "--sync",      "--json",       "r.json", "1",
      "2",        "t/"};
  if (program.windows) {
    // Writing a whole volume back takes an administrator there: judged before any work.
    const Outcome refused = run_args(args, dir.path());
    if (refused.status != 0) {
      EXPECT_EQ(refused.status, 2);
      EXPECT_NE(refused.err.find(native("--sync 不可用")), std::string::npos) << refused.err;
      EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{});
      std::erase(args, "--sync");
    }
  }
  const Outcome o = run_args(args, dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  std::string said = read_file(dir.at("log.txt"));
  said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
  said.erase(std::remove(said.begin(), said.end(), ' '), said.end());
  EXPECT_EQ(said, "make1\nremove1\nmake2\nremove2\n");
  const auto results = nlohmann::json::parse(read_file(dir.at("r.json")));
  const bool synced = std::find(args.begin(), args.end(), "--sync") != args.end();
  for (const auto& r : results["records"]) EXPECT_EQ(r.contains("sync_seconds"), synced) << r;
  // A command that fails ends the run before the phase, with its status said.
  const Outcome failed =
      run_args({"--phases", "make,remove", "--before-phase", "exit 3", "1", "2", "u/"}, dir.path());
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(native("以状态 3 结束")), std::string::npos) << failed.err;
  EXPECT_FALSE(std::filesystem::exists(dir.at("u")));
}

// The system's reasons come in the user's language (Chinese locales made for the test with
// localedef, in a LOCPATH of its own), while numbers keep the C locale's '.' even where the
// user's numbers take ','.
TEST(Phases, ReasonsInTheUsersLanguageNumbersAsInC) {
  if (program.windows) GTEST_SKIP() << "Windows words its reasons in the user's language itself";
  TempDir locales, dir;
  const std::string localedef = system_has("localedef");
  const auto made = [&](const char* locale) {
    return run_program({localedef, "-i", locale, "-f", "UTF-8", locales.at(locale) + ".UTF-8"}, "",
                       dir.path())
               .status == 0;
  };
  if (localedef.empty() ||
      !std::filesystem::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo") || !made("zh_CN") ||
      !made("de_DE"))
    GTEST_SKIP() << "no zh_CN or de_DE locale to be made here (packages locales and libc-l10n)";
  RunOptions users;
  users.locale = {
      {"LOCPATH", locales.path()}, {"LANG", "zh_CN.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}};
  const Outcome missing = run_args({"--check", "1", "2", "missing/"}, dir.path(), users);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("：没有那个文件或目录"), std::string::npos) << missing.err;
  const Outcome timed = run_args({"--phases", "make,remove", "1", "2", "t/"}, dir.path(), users);
  ASSERT_EQ(timed.status, 0) << timed.err;
  EXPECT_NE(timed.out.find("make 1/1："), std::string::npos) << timed.out;
  const std::string line = timed.out.substr(0, timed.out.find('\n'));
  const auto seconds = line.find(" 秒");
  ASSERT_NE(seconds, std::string::npos) << line;
  EXPECT_EQ(line[seconds - 4], '.') << line;  // 0.001 秒, never 0,001 秒
}

TEST(Phases, DroppingCachesNeedsRootOnLinux) {
  TempDir dir(true);
  const std::vector<std::string> args = {"--phases", "make,remove", "--drop-caches",
                                         "1",        "2",           dir.at("t/")};
  if (program.windows) {
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, 2);  // no such call there
    EXPECT_NE(o.err.find(native("--drop-caches 不可用")), std::string::npos) << o.err;
    return;
  }
  if (geteuid() != 0) GTEST_SKIP() << "switching users and binding files need root";
  // As another user: refused before anything is made. That user runs a copy of the program
  // in the test's directory, which every user may reach (the build's may be private).
  RunOptions nobody;
  nobody.uid = nobody.gid = 65534;
  std::filesystem::copy_file(program.argv.back(), dir.at("wtree"));
  std::filesystem::permissions(dir.at("wtree"), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
  std::vector<std::string> as_nobody = {dir.at("wtree")};
  as_nobody.insert(as_nobody.end(), args.begin(), args.end());
  const Outcome refused = run_program(as_nobody, "", dir.path(), nobody);
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find("--drop-caches"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir.at("t")));
  // As root: the kernel's knob written before each phase; here a file of the test's is bound
  // over it, so the machine's caches stay as they are.
  write_file(dir.at("knob"), "");
  RunOptions root;
  root.bind_over = {dir.at("knob"), "/proc/sys/vm/drop_caches"};
  const Outcome o = run_args(args, dir.path(), root);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read_file(dir.at("knob")), "3\n");
}

// The attributes of each `name` element of an SVG text, by name.
using Attributes = std::map<std::string, std::string>;
std::vector<Attributes> elements(const std::string& svg, const std::string& name) {
  static const std::regex attribute(R"re(([\w-]+)="([^"]*)")re");
  std::vector<Attributes> all;
  const std::string open = "<" + name + " ";
  for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    Attributes a;
    for (std::sregex_iterator i(tag.begin(), tag.end(), attribute), end; i != end; ++i)
      a[(*i)[1]] = (*i)[2];
    all.push_back(std::move(a));
  }
  return all;
}

// A path of steps (M x y, H x, V y): where it begins and ends across, and its steps.
struct Steps {
  double first = 1e300, last = -1e300;
  std::size_t count = 0;
};
Steps steps_of(const std::string& d) {
  Steps s;
  std::istringstream in(d);
  double x = 0, y = 0;
  for (char c; in >> c;) {
    if (c == 'M') in >> x >> y;
    if (c == 'H') {
      in >> x;
      ++s.count;
    }
    if (c == 'V') in >> y;
    s.first = std::min(s.first, x);
    s.last = std::max(s.last, x);
  }
  return s;
}

// What a picture draws, by the names its series carry: each phase's iteration's rates by kind
// (phase, iteration, kind), where each phase's iteration begins, the latencies and their means
// by phase and kind.
struct Drawn {
  std::map<std::string, Steps> rates;
  std::map<std::string, double> starts;
  std::set<std::string> latencies, means;
};
Drawn drawn(const std::string& svg) {
  Drawn d;
  for (const Attributes& a : elements(svg, "path")) {
    const auto cls = a.find("class");
    if (cls == a.end()) continue;
    const std::string phase_kind = a.at("data-phase") + " " + a.at("data-kind");
    if (cls->second == "rate")
      d.rates[a.at("data-phase") + " " + a.at("data-iteration") + " " + a.at("data-kind")] =
          steps_of(a.at("d"));
    if (cls->second == "latency") d.latencies.insert(phase_kind);
    if (cls->second == "mean") d.means.insert(phase_kind);
  }
  for (const Attributes& a : elements(svg, "line"))
    if (a.count("class") && a.at("class") == "phase")
      d.starts[a.at("data-phase") + " " + a.at("data-iteration")] = std::stod(a.at("x1"));
  return d;
}

// The command under the title, line by line.
std::vector<std::string> command_lines(const std::string& svg) {
  const std::size_t from = svg.find("<g class=\"command\""), to = svg.find("</g>", from);
  std::vector<std::string> all;
  if (from == std::string::npos) return all;
  static const std::regex text("<text[^>]*>([^<]*)</text>");
  const std::string block = svg.substr(from, to - from);
  for (std::sregex_iterator i(block.begin(), block.end(), text), end; i != end; ++i)
    all.push_back((*i)[1]);
  return all;
}

// The live CSV's samples (its rows of one moment) for each phase's iteration ("make 1"): when,
// and each kind's count, after the run's eighteen fields.
struct LiveSample {
  double seconds;
  std::map<std::string, std::uint64_t> counts;
};
using LiveRows = std::map<std::string, std::vector<LiveSample>>;
LiveRows live_rows(const std::string& csv) {
  LiveRows rows;
  const std::vector<std::string> all = lines(csv);
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::vector<std::string> f = csv_fields(all[i]);
    if (f.size() < 23) continue;
    std::vector<LiveSample>& run = rows[f[19] + " " + f[20]];
    const double seconds = std::stod(f[18]);
    if (run.empty() || run.back().seconds != seconds) run.push_back({seconds, {}});
    run.back().counts[f[21]] = std::stoull(f[22]);
  }
  return rows;
}

// A rate series for each phase's iteration and kind that happened (by the results file) and a
// latency series and its mean for each phase and kind, none for another; a phase that lasted a
// second or more drawn in 20 steps or more, while the live CSV has a row an interval. How many
// phases lasted that long.
std::size_t check_series(const Drawn& d, const nlohmann::json& records, const LiveRows& live,
                         double interval) {
  std::set<std::string> rates, latencies, drawn_rates;
  std::size_t long_phases = 0;
  for (const auto& r : records) {
    const std::string phase = r["phase"], run = phase + " " + r["iteration"].dump();
    std::size_t most_steps = 0;
    for (const auto& [kind, op] : r["operations"].items()) {
      const std::string name = run + " " + kind;
      if (op["count"] != 0) rates.insert(name);
      if (op["latency_us"]["count"] != 0) latencies.insert(phase + " " + kind);
      if (d.rates.count(name)) most_steps = std::max(most_steps, d.rates.at(name).count);
    }
    const double seconds = r["seconds"];
    // Rows that moved: those while the phase went on (after it, rows come an interval apart).
    std::size_t moved = 0;
    if (live.count(run))
      for (std::size_t i = 0; i < live.at(run).size(); ++i)
        moved += i == 0 || live.at(run)[i].counts != live.at(run)[i - 1].counts;
    EXPECT_LE(static_cast<double>(moved), seconds / interval + 2) << run;
    if (seconds < 1) continue;
    ++long_phases;
    EXPECT_GE(most_steps, 20u) << run << " lasted " << seconds << " s";
  }
  for (const auto& [name, steps] : d.rates) drawn_rates.insert(name);
  EXPECT_EQ(drawn_rates, rates);
  EXPECT_EQ(d.latencies, latencies);
  EXPECT_EQ(d.means, latencies);
  return long_phases;
}

// Each rate drawn within its phase's iteration: from its start on, across no other's start.
void check_within_phases(const Drawn& d) {
  for (const auto& [name, steps] : d.rates) {
    const std::string run = name.substr(0, name.rfind(' '));
    ASSERT_TRUE(d.starts.count(run)) << name;
    EXPECT_GE(steps.first, d.starts.at(run) - 0.05) << name;
    for (const auto& [other, x] : d.starts)
      EXPECT_FALSE(x > steps.first + 0.05 && x < steps.last - 0.05)
          << name << " goes across the start of " << other;
  }
}

// No live rows for counts that did not move, before the interval is up (as a phase ends).
void check_rows_move(const LiveRows& live, double interval) {
  for (const auto& [run, samples] : live)
    for (std::size_t i = 1; i < samples.size(); ++i)
      EXPECT_FALSE(samples[i].counts == samples[i - 1].counts &&
                   samples[i].seconds - samples[i - 1].seconds < interval / 2)
          << run << " at " << samples[i].seconds << " s";
}

// The command under the title whole, every word of it, in lines within the width.
void check_command(const std::string& svg, const std::vector<std::string>& args, bool wraps) {
  const std::vector<std::string> shown = command_lines(svg);
  std::set<std::string> words;
  for (const std::string& line : shown) {
    EXPECT_LE(line.size(), 190u) << line;  // 1160 pixels of 12-pixel type
    std::istringstream in(line);
    for (std::string w; in >> w;) words.insert(w);
  }
  for (const std::string& arg : args) {
    std::istringstream in(arg);
    for (std::string w; in >> w;) EXPECT_TRUE(words.count(w)) << w;
  }
  if (wraps) {
    EXPECT_GE(shown.size(), 2u);
  }
}

// Well-formed XML, and a real renderer draws it: a picture, not an empty page.
void check_drawn(const TempDir& dir) {
  if (const std::string lint = system_has("xmllint"); !lint.empty()) {
    const Outcome o = run_program({lint, "--noout", dir.at("run.svg")}, "", dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
  }
  if (const std::string rsvg = system_has("rsvg-convert"); !rsvg.empty()) {
    const Outcome o =
        run_program({rsvg, "-o", dir.at("run.png"), dir.at("run.svg")}, "", dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_GT(std::filesystem::file_size(dir.at("run.png")), 10000u);
  }
}

// The picture of runs of each shape, in each language: a series for each phase and kind that
// happened and none for another, each rate within its phase's time and in many steps when the
// phase lasts, while the live CSV beside it keeps its interval; the axes' titles with their
// units, the command whole, ASCII alone in English, well-formed XML that a renderer draws.
TEST(Phases, ThePictureOfARunIsDrawn) {
  const std::string label =
      "a picture whose label and command are long enough to take more than one line";
  const struct {
    std::vector<std::string> args;  // --svg, --json and --live-csv before them
    double interval;                // the live CSV's, in seconds
    const char* lang;
    std::vector<const char*> axes;  // the axes' titles
    bool on_wine;                   // small enough to run under wine too
  } runs[] = {
      {{"--phases", "make,stat,remove", "--iterations", "2", "--live-interval", "20", "--label",
        label, "--files", "2", "3", "12", "t/"},
       0.02,
       "",
       {"秒（从开始运行起）", "每秒操作次数（对数刻度）", "微秒（对数刻度）"},
       true},
      {{"--phases", "make,remove", "--label", "picture", "3", "12", "t/"},
       1,
       "en_US.UTF-8",
       {"seconds (since the run started)", "operations per second (log scale)",
        "microseconds (log scale)"},
       true},
      // Phases of a second or more on a disk (minutes under wine).
      {{"--phases", "make,remove", "--files", "20", "3", "20", "t/"}, 1, "", {}, false},
  };
  std::size_t long_phases = 0;
  for (const auto& c : runs) {
    if (program.windows && !c.on_wine) continue;
    SCOPED_TRACE(c.args[1]);
    TempDir dir;
    RunOptions user;
    if (*c.lang) user.locale = {{"LANG", c.lang}};
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--svg", "run.svg", "--json", "r.json", "--live-csv", "live.csv"});
    const Outcome o = run_args(args, dir.path(), user);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string svg = read_file(dir.at("run.svg"));
    const Drawn d = drawn(svg);
    const LiveRows live = live_rows(read_file(dir.at("live.csv")));
    long_phases += check_series(d, nlohmann::json::parse(read_file(dir.at("r.json")))["records"],
                                live, c.interval);
    check_within_phases(d);
    check_rows_move(live, c.interval);
    for (const char* axis : c.axes) EXPECT_NE(svg.find(native(axis)), std::string::npos) << axis;
    check_command(svg, args, std::find(args.begin(), args.end(), label) != args.end());
    if (*c.lang) {
      EXPECT_EQ(std::find_if(svg.begin(), svg.end(), [](char b) { return b & 0x80; }), svg.end())
          << "a character beyond ASCII in the English picture";
    }
    check_drawn(dir);
  }
  // The machine made the large tree too quickly for a phase to last: nothing shown of that.
  if (long_phases == 0) GTEST_SKIP() << "no phase lasted a second";
}

// The paths that run on several threads at once (workers of a fixed width and of --jobs auto,
// the live sampler and the picture drawn from its samples, the random-order stat, the stall
// watch): run whole,
// and under ThreadSanitizer (the threads preset) with no race reported, which ends the program
// with another status.
TEST(Threads, EveryThreadedPathRunsWhole) {
  const std::vector<std::vector<std::string>> runs{
      {"--phases", "make,stat,remove", "--iterations", "2", "--svg", "p.svg", "--live-csv",
       "live.csv", "--live-interval", "10", "--jobs", "4", "4", "10", "t/"},
      {"--phases", "make,stat,rename,verify,remove", "--jobs", "auto", "--files", "1", "4", "10",
       "t/"},
      {"--phases", "make,stat,remove", "--order", "random", "--jobs", "3", "--files", "2", "3",
       "10", "t/"},
      {"--phases", "make,stat,remove", "--order", "random", "--jobs", "auto", "3", "10", "t/"},
      {"--jobs", "8", "--files", "2", "3", "10", "t/"},
      {"--remove", "--jobs", "auto", "--files", "2", "3", "10", "t/"},
      // The stall watch looks every tenth of a second while the workers go.
      {"--phases", "make,remove", "--stall-after", "1", "--iterations", "20", "--jobs", "4",
       "--files", "2", "3", "10", "t/"},
  };
  for (const auto& args : runs) {
    TempDir dir;
    const Outcome o = run_args(args, dir.path());
    EXPECT_EQ(o.status, 0) << args[1] << " " << o.err.substr(0, 4000);
  }
}

// A label or a root in bytes that are no text of the program's encoding still gives
// well-formed XML: each such byte is drawn as U+FFFD; a word of them wider than a line is
// broken between whole characters.
TEST(Phases, ThePictureIsWellFormedWhateverTheLabelsBytes) {
  if (program.windows) GTEST_SKIP() << "wine turns the arguments' bytes into characters first";
  if (system_has("xmllint").empty()) GTEST_SKIP() << "xmllint (libxml2-utils) is missing";
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xe4\xb8\xad\xc3\xa9\xff";  // 中, é, a stray byte
  const struct {
    std::string label, shown;
    std::size_t command_lines;  // at least
  } cases[] = {
      {"a\xff\x80"
       "b\xc3(",
       "a&#xFFFD;&#xFFFD;b&#xFFFD;(", 1},
      {wide, "\xe4\xb8\xad\xc3\xa9&#xFFFD;\xe4\xb8\xad", 2},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome o = run_args({"--phases", "make,remove", "--label", c.label, "--svg", "run.svg",
                                "1", "2", "t\xed\xa0\x80/"},  // a surrogate's bytes
                               dir.path());
    ASSERT_EQ(o.status, 0) << o.err;
    const Outcome lint =
        run_program({system_has("xmllint"), "--noout", dir.at("run.svg")}, "", dir.path());
    EXPECT_EQ(lint.status, 0) << lint.err;
    const std::string svg = read_file(dir.at("run.svg"));
    EXPECT_NE(svg.find(c.shown), std::string::npos);
    EXPECT_GE(command_lines(svg).size(), c.command_lines);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
