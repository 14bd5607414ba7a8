// The phases' table at the far ends of what it may be given: ten-digit counts and rates, a
// day of seconds, a latency of minutes, the longest phase and operation names, notes of every
// kind. Every line stays within 100 columns, and every row's fields end where the headings'
// columns do. Run in each language (app_tests, and app_tests_english under LANG=en_US.UTF-8).
#include <gtest/gtest.h>

#include <sstream>

#include "app/phases.h"

namespace {

// The columns a line of the table takes: ASCII one, its Chinese characters two (in GBK, as on
// Windows, that is a column a byte; in UTF-8 a character of three bytes).
std::size_t columns(const std::string& line) {
#ifdef _WIN32
  return line.size();
#else
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    n += length == 3 ? 2 : 1;
    i += length;
  }
  return n;
#endif
}

// A record of `phase` at the far ends: ten-digit counts; calls of a microsecond but one of a
// minute and more (99999999.0 us), so that a kind rated over its own busy time is rated at
// about 2e5 a second; MiB/s of the kind named for the phase near 100,000.
PhaseRecord extreme(Operation phase, std::uint32_t iteration, double seconds) {
  PhaseRecord r{};
  r.phase = phase;
  r.iteration = iteration;
  r.seconds = seconds;
  r.report.workers = {{0, 0, 1, seconds}, {0, 1, 1, seconds / 2}};
  const auto add = [&](Op op, std::uint64_t count) -> OpStats& {
    OpStats& s = r.report.meter[op];
    s.count = count;
    s.latency.add(99'999'999'000);
    if (count > 1) {
      s.latency.add_bucket(Histogram::bucket_of(1000), count - 1);
      s.latency.add_totals((count - 1) * 1000, 1000, 1000);
    }
    return s;
  };
  constexpr std::uint64_t most = 9'999'999'999;
  switch (phase) {
    case Operation::mkdir:
      add(Op::mkdir, most).found = most;
      break;
    case Operation::create:
      add(Op::create, most).bytes = static_cast<std::uint64_t>(99'999.0 * 1024 * 1024 * seconds);
      add(Op::open, most);
      break;
    case Operation::read:
      add(Op::read, most).bytes = static_cast<std::uint64_t>(99'999.0 * 1024 * 1024 * seconds);
      break;
    case Operation::verify:
      add(Op::list, most).entries = most;
      add(Op::read, 1);
      break;
    case Operation::remove: {
      OpStats& unlink = add(Op::unlink, most);
      unlink.missing = unlink.left = most;
      add(Op::rmdir, 0);
      break;
    }
    default:
      add(Op::rename, most).found = most;
  }
  return r;
}

std::vector<std::string> table_lines(const PhaseSummary& summary,
                                     const std::vector<Operation>& order) {
  std::ostringstream out;
  summary.write_table(out, order, {"title", "run"});
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Table, TheLongestValuesStayInTheirColumns) {
  const std::vector<Operation> order{Operation::mkdir,  Operation::create, Operation::rename,
                                     Operation::verify, Operation::read,   Operation::remove};
  PhaseSummary summary;
  for (const Operation phase : order) {
    // One iteration of a second (a rate of ten digits) and one of a day and more.
    summary.add(extreme(phase, 1, 1.0));
    summary.add(extreme(phase, 2, 99'999.999));
  }
  const std::vector<std::string> lines = table_lines(summary, order);
  for (const std::string& line : lines) EXPECT_LE(columns(line), 100u) << line;
  // The rows of the rates, after the title and the headings and up to the legend (ASCII: a
  // column a byte): the count, time, rates and spread end at their columns; a note too long
  // for its row is on a line of its own under it.
  std::size_t rows = 0, notes = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("                ", 0) == 0) {
      ++notes;
      continue;
    }
    if (line.empty() || line[0] < 'a' || line[0] > 'z') break;
    ++rows;
    for (const std::size_t end : {26u, 36u, 47u, 58u, 69u, 80u})
      EXPECT_TRUE(line[end - 1] != ' ' && (line.size() == end || line[end] == ' ')) << end << "\n"
                                                                                    << line;
  }
  EXPECT_EQ(rows, 9u);   // mkdir, create, open, rename, list, read, read, unlink, rmdir
  EXPECT_GE(notes, 1u);  // removing's three notes do not fit beside their row
  // The latencies: a minute's call to the tenth of a microsecond, within its column.
  const auto latency = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("99999999.0") != std::string::npos;
  });
  ASSERT_NE(latency, lines.end());
  EXPECT_EQ(latency->rfind("99999999.0"), 82u) << *latency;  // the last column, ending at 92
}

// One iteration has no spread: a dash, not a standard deviation of 0.
TEST(Table, OneIterationHasNoSpread) {
  PhaseSummary summary;
  summary.add(extreme(Operation::rename, 1, 2.0));
  const std::vector<std::string> lines = table_lines(summary, {Operation::rename});
  const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("rename  rename", 0) == 0;
  });
  ASSERT_NE(row, lines.end());
  EXPECT_EQ(row->substr(70, 10), "         -") << *row;
}

}  // namespace
