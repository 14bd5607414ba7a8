/*
 * Turns the records of timed phases into text: a line for a single record, and a table over the
 * iterations of a run. phase_line formats one record by itself, while PhaseSummary::add folds
 * records into running figures by phase and by kind of operation, without keeping the records, and
 * write_table prints what has been added so far as rates, latencies and balance. Both paths take
 * the seconds to divide by from kind_rate, so the line and the table rate an operation alike.
 */
#include "phases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "base/message.h"
#include "console/console.h"
#include "figures.h"
#include "shown.h"
#include "wtree_texts.h"

// Indexed by the enumerator's value, so the names must stand in the order of Operation; a name
// missing at the end would leave a null pointer there.
const char* phase_name(Operation op) {
  static const char* const names[operations] = {"make", "check",  "verify", "remove",
                                                "stat", "rename", "mkdir",  "create",
                                                "read", "unlink", "rmdir"};
  return names[static_cast<std::size_t>(op)];
}

// The kind of call a phase consists of by its name. make, check, verify and remove have none, so
// kind_rate rates whatever they did by busy time.
std::optional<Op> phase_kind(Operation phase) {
  switch (phase) {
    case Operation::mkdir:
      return Op::mkdir;
    case Operation::create:
      return Op::create;
    case Operation::stat:
      return Op::stat;
    case Operation::read:
      return Op::read;
    case Operation::rename:
      return Op::rename;
    case Operation::unlink:
      return Op::unlink;
    case Operation::rmdir:
      return Op::rmdir;
    default:
      return std::nullopt;
  }
}

// The seconds to divide a kind's count by, and whether they are busy time. The phase's own kind
// gets the wall clock; another kind shares that time with other calls, so it gets its summed
// latency spread over the workers. With 8 s of latency and 4 workers that is 2 s, and 1000 calls
// come to 500 a second.
Rate kind_rate(Operation phase, Op op, const OpStats& s, double seconds, std::size_t workers) {
  // An empty optional equals no `op`, so a phase without a kind of its own goes on to busy time.
  if (phase_kind(phase) == op) return {seconds, false};
  // Without latencies, no calls means zero seconds, but calls that weren't timed mean unknown
  // seconds, which are shown as "-".
  if (s.latency.count() == 0) return {s.count == 0 ? std::optional<double>(0) : std::nullopt, true};
  return {static_cast<double>(s.latency.sum()) / 1e9 /
              static_cast<double>(std::max<std::size_t>(workers, 1)),
          true};
}

namespace {

// Days since 1970-01-01 as a civil date (proleptic Gregorian; Howard Hinnant's algorithm).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Moves the origin to 0000-03-01, so that a leap day is the last day of its year. Day 0 becomes
  // 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of the year, which comes
  // out as 1970-01-01.
  z += 719468;
  // An era is 400 years or 146097 days. Division truncates toward zero, so a negative `z` is
  // lowered first to round down.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0, which puts the short February last; 153 is the days in five
  // months from March.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so the civil year is one
  // more.
  if (m <= 2) ++y;
}

// `text` in `width` columns, on the left or the right.
std::string left(std::string_view text, std::size_t width) {
  // Padding counts columns, not bytes, to keep the table aligned for text outside ASCII. Text
  // wider than the column is kept whole and pushes the rest of the row along.
  std::string shown(text);
  const std::size_t n = text_columns(text);
  if (n < width) shown.append(width - n, ' ');
  return shown;
}
std::string right(std::string_view text, std::size_t width) {
  const std::size_t n = text_columns(text);
  return n < width ? std::string(width - n, ' ').append(text) : std::string(text);
}

std::string fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// A rate in at most six characters: 9999, 85.4k, 1.23M.
std::string compact(double v) {
  // The limits sit where rounding would add a digit: 9999.5 would print as 10000 and becomes
  // 10.0k, and 999960 would print as 1000.0k and becomes 1.00M.
  if (v < 9999.5) return fixed(v, 0);
  if (v < 999.95e3) return fixed(v / 1e3, 1) + "k";
  if (v < 999.95e6) return fixed(v / 1e6, 2) + "M";
  return fixed(v / 1e9, 2) + "G";
}

// Microseconds to the tenth, in every row alike.
std::string micros(std::uint64_t ns) { return fixed(us(ns), 1); }

// What a kind of operation found beside what it did: there already, not there, left; entries
// a listing gave.
std::string note(Op op, const OpStats& s, double records) {
  // Counts are divided by `records` to give the mean of an iteration: 30 found over 3 records
  // shows 10. phase_line passes 1, as it has a single record. Zero counts are left out, so the
  // note may be empty.
  std::string n;
  const auto add = [&](const char* format, std::uint64_t value) {
    if (value == 0) return;
    if (!n.empty()) n += ' ';
    n += message(format, {fixed(static_cast<double>(value) / records, 0)});
  };
  add(op == Op::rename ? text::note_put_back : text::note_found, s.found);
  add(text::note_missing, s.missing);
  add(text::note_left, s.left);
  if (op == Op::list) add(text::note_entries, s.entries);
  return n;
}

}  // namespace

// 0 stands for no signal and gives an empty name; a number not listed here is still shown, as a
// number.
std::string signal_name(int sig) {
  switch (sig) {
    case 0:
      return "";
    case 1:
      return "SIGHUP";
    case 2:
      return "SIGINT";
    case 15:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(sig);
  }
}

std::string iso_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::int64_t days = ms / 86400000, rest = ms % 86400000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1 ms,
  // day 0 and rest -1 become day -1 and rest 86399999, which prints as 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  char b[40];
  // `rest` is the milliseconds within the day: 45296789 gives 12:34:56.789.
  std::snprintf(b, sizeof b, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(y), m, d, static_cast<long long>(rest / 3600000),
                static_cast<long long>(rest / 60000 % 60), static_cast<long long>(rest / 1000 % 60),
                static_cast<long long>(rest % 1000));
  return b;
}

// Both are 0 for a report without workers.
std::pair<double, double> first_and_last_done(const PhaseRecord& r) {
  double first = 0, last = 0;
  for (std::size_t i = 0; i < r.report.workers.size(); ++i) {
    // The first worker sets the minimum; starting from 0, no time could be lower.
    first = i == 0 ? r.report.workers[i].seconds : std::min(first, r.report.workers[i].seconds);
    last = std::max(last, r.report.workers[i].seconds);
  }
  return {first, last};
}

std::string phase_line(const PhaseRecord& r, std::uint32_t iterations) {
  std::string line = message(text::phase_line, {phase_name(r.phase), std::to_string(r.iteration),
                                                std::to_string(iterations), fixed(r.seconds, 3)});
  each_op(r.report.meter, [&](Op op, const OpStats& s) {
    const Rate rate = kind_rate(r.phase, op, s, r.seconds, r.report.workers.size());
    // Negative decimals select the compact form, used for operations a second; an unknown rate
    // becomes "-".
    const auto shown = [](std::optional<double> v, int decimals) {
      return !v ? std::string("-") : decimals < 0 ? compact(*v) : fixed(*v, decimals);
    };
    line += "  ";
    line += message(text::phase_line_op, {op_name(op), std::to_string(s.count),
                                          shown(rate.of(static_cast<double>(s.count)), -1)});
    if (moves_bytes(op))
      line +=
          message(text::phase_line_bytes, {shown(rate.of(static_cast<double>(s.bytes) / mib), 1)});
    if (rate.busy) line += text::phase_line_busy;
    const std::string n = note(op, s, 1);
    if (!n.empty()) line += message(text::phase_line_note, {n});
  });
  if (r.sync_seconds) line += message(text::phase_line_sync, {fixed(*r.sync_seconds, 3)});
  if (r.status == PhaseRecord::Status::interrupted) line += text::phase_line_interrupted;
  if (r.status == PhaseRecord::Status::failed) line += text::phase_line_failed;
  return line;
}

// The first value sets both ends, since the initial ones could otherwise pass for a measurement.
void PhaseSummary::Spread::add(double v) {
  least = n == 0 ? v : std::min(least, v);
  most = n == 0 ? v : std::max(most, v);
  ++n;
  // Welford's running mean and squares: one pass, no samples kept.
  const double delta = v - mean;
  // `n` is already raised, and the next line needs the difference from the old mean times that
  // from the new. Adding 10 and then 14: delta 4, mean 12, m2 = 4 * 2 = 8.
  mean += delta / static_cast<double>(n);
  m2 += delta * (v - mean);
  // The histogram takes whole numbers, so the value is scaled to keep its fraction, and median
  // divides the scale out again. Negative values count as 0, as they have no unsigned form.
  values.add(static_cast<std::uint64_t>(std::llround(std::max(v, 0.0) * scale)));
}

// The sample's deviation, dividing by n - 1: for 10 and 14, the root of 8 / 1, about 2.83. A
// single value has none.
std::optional<double> PhaseSummary::Spread::stddev() const {
  if (n < 2) return std::nullopt;
  return std::sqrt(m2 / static_cast<double>(n - 1));
}

double PhaseSummary::Spread::median() const {
  return static_cast<double>(values.quantile(0.5)) / scale;
}

// Called once for a record. Times and processor use go into spreads, to be shown as means, while
// the numbers of workers and the width keep their largest value.
void PhaseSummary::add(const PhaseRecord& r) {
  const auto p = static_cast<std::size_t>(r.phase);
  ++records_[p];
  const auto [first, last] = first_and_last_done(r);
  first_done_[p].add(first);
  last_done_[p].add(last);
  workers_[p] = std::max(workers_[p], r.report.workers.size());
  width_[p] = std::max(width_[p], r.report.width);
  const double user = static_cast<double>(r.report.cpu.user_ns) / 1e9,
               system = static_cast<double>(r.report.cpu.system_ns) / 1e9;
  user_[p].add(user);
  system_[p].add(system);
  // Processor time as a share of the wall clock, over 100 when several threads are busy: 6 s in a
  // phase of 2 s gives 300.
  percent_[p].add(per_second((user + system) * 100, r.seconds));
  std::map<std::uint32_t, double> ends;  // each rank's last thread
  for (const WorkerTime& w : r.report.workers) ends[w.rank] = std::max(ends[w.rank], w.seconds);
  if (ends.size() > 1) {
    // Slowest rank over fastest: ends at 2.0 s and 2.5 s give 1.25. A single rank adds nothing,
    // and neither does a fastest end of 0, which can't be divided by.
    const auto [fastest, slowest] = std::minmax_element(
        ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (fastest->second > 0) imbalance_[p].add(slowest->second / fastest->second);
  }
  // Width 0 means that none was reported, so it must not become the minimum; in chosen_.first, 0
  // likewise means not set yet.
  if (r.report.width != 0) {
    chosen_.first = chosen_.first == 0 ? r.report.width : std::min(chosen_.first, r.report.width);
    chosen_.second = std::max(chosen_.second, r.report.width);
  }
  each_op(r.report.meter, [&](Op op, const OpStats& s) {
    Cell& c = cells_[p][static_cast<std::size_t>(op)];
    c.totals.merge(s);
    // Added even when no rate is known, so that the row still appears: write_rates skips a cell by
    // this spread's count.
    c.seconds.add(r.seconds);
    const Rate rate = kind_rate(r.phase, op, s, r.seconds, r.report.workers.size());
    c.busy = c.busy || rate.busy;
    // Bytes and seconds are summed over the same iterations only, those with known seconds;
    // otherwise the MiB/s would divide the bytes of some by the time of others.
    if (rate.seconds) {
      c.rate.add(*rate.of(static_cast<double>(s.count)));
      c.rated_seconds += *rate.seconds;
      c.rated_bytes += s.bytes;
    }
  });
}

namespace {

// The columns: names on the left, numbers on the right, each column in one format (seconds to
// the millisecond, rates as whole operations a second, MiB/s and microseconds to the tenth).
constexpr std::size_t phase_w = 7, op_w = 7, count_w = 10, seconds_w = 9, rate_w = 10,
                      spread_w = 10, mib_w = 8, value_w = 10, table_w = 100;

// A row's note after its numbers, or under them when the row would pass the table's width.
void end_row(std::ostream& out, std::string row, const std::string& note) {
  if (!note.empty()) {
    // A row of write_rates at its normal widths takes 89 columns, so a note of up to 10 fits
    // beside it. A longer one goes on a line of its own, indented 16 columns to start under the
    // count.
    if (text_columns(row) + 1 + text_columns(note) <= table_w)
      row += ' ' + note;
    else
      row += '\n' + std::string(phase_w + 1 + op_w + 1, ' ') + note;
  }
  out << row << '\n';
}

}  // namespace

// Rows follow `order`, then the numeric order of Op. Counts and notes are means of an iteration,
// while the rate columns come from the spread of the iterations' rates.
void PhaseSummary::write_rates(std::ostream& out, const std::vector<Operation>& order) const {
  out << left(text::table_phase, phase_w) << ' ' << left(text::table_operation, op_w) << ' '
      << right(text::table_count, count_w) << ' ' << right(text::table_seconds, seconds_w) << ' '
      << right(text::table_rate_min, rate_w) << ' ' << right(text::table_rate_mean, rate_w) << ' '
      << right(text::table_rate_max, rate_w) << ' ' << right(text::table_stddev, spread_w) << ' '
      << right(text::table_mib, mib_w) << ' ' << text::table_note << '\n';
  for (const Operation phase : order) {
    // May be 0 for a phase that never ran, but its cells are then empty and skipped before
    // anything is divided by it.
    const auto records = static_cast<double>(this->records(phase));
    for (std::size_t k = 0; k < op_kinds; ++k) {
      const Op op = static_cast<Op>(k);
      const Cell& c = cell(phase, op);
      if (c.seconds.n == 0) continue;
      std::string data;  // over all iterations: their bytes over their seconds
      if (moves_bytes(op) && c.rate.n != 0)
        data = fixed(per_second(static_cast<double>(c.rated_bytes) / mib, c.rated_seconds), 1);
      // One iteration has no spread to speak of; calls not timed, no busy time to rate by.
      const auto rate = [&](double v) { return c.rate.n != 0 ? fixed(v, 0) : std::string("-"); };
      const std::string spread = c.rate.stddev() ? fixed(*c.rate.stddev(), 0) : "-";
      std::string n = note(op, c.totals, records);
      // The busy mark comes before the rest of the note, and is set once a single iteration was
      // rated by busy time.
      if (c.busy) n = n.empty() ? std::string(text::note_busy) : text::note_busy.get() + (" " + n);
      end_row(out,
              left(phase_name(phase), phase_w) + ' ' + left(op_name(op), op_w) + ' ' +
                  right(fixed(static_cast<double>(c.totals.count) / records, 0), count_w) + ' ' +
                  right(fixed(c.seconds.mean, 3), seconds_w) + ' ' +
                  right(rate(c.rate.least), rate_w) + ' ' + right(rate(c.rate.mean), rate_w) + ' ' +
                  right(rate(c.rate.most), rate_w) + ' ' + right(spread, spread_w) + ' ' +
                  right(data, mib_w),
              n);
    }
  }
  out << text::table_legend << '\n';
}

// Quantiles are read from the histograms that add merged, since the quantiles of separate
// iterations can't be averaged into one for them together.
void PhaseSummary::write_latencies(std::ostream& out, const std::vector<Operation>& order) const {
  out << text::latency_head << '\n'
      << left(text::table_phase, phase_w) << ' ' << left(text::table_operation, op_w);
  for (const Text* heading :
       {&text::latency_min, &text::latency_mean, &text::latency_p50, &text::latency_p90,
        &text::latency_p99, &text::latency_p99_9, &text::latency_max})
    out << ' ' << right(*heading, value_w);
  out << '\n';
  for (const Operation phase : order) {
    for (std::size_t k = 0; k < op_kinds; ++k) {
      const Op op = static_cast<Op>(k);
      const Histogram& h = cell(phase, op).totals.latency;
      // Covers both a kind that didn't occur and calls that weren't timed.
      if (h.count() == 0) continue;
      out << left(phase_name(phase), phase_w) << ' ' << left(op_name(op), op_w);
      for (const std::uint64_t ns : {h.min(), static_cast<std::uint64_t>(h.mean()), h.quantile(0.5),
                                     h.quantile(0.9), h.quantile(0.99), h.quantile(0.999), h.max()})
        out << ' ' << right(micros(ns), value_w);
      out << '\n';
    }
  }
}

// One row for a phase with at least one record. Times and percentages are means over its
// iterations; workers and chosen width are the largest seen.
void PhaseSummary::write_balance(std::ostream& out, const std::vector<Operation>& order) const {
  constexpr std::size_t done_w = 13, cpu_w = 9, percent_w = 7, chosen_w = 8;
  // The imbalance column appears for the whole table once one phase has a ratio; phases without
  // one then leave their cell blank.
  const bool ranks =
      std::any_of(imbalance_.begin(), imbalance_.end(), [](const Spread& s) { return s.n != 0; });
  out << text::balance_head << '\n'
      << left(text::table_phase, phase_w) << ' ' << right(text::balance_workers, count_w) << ' '
      << right(text::balance_first, done_w) << ' ' << right(text::balance_last, done_w) << ' '
      << right(text::balance_user, cpu_w) << ' ' << right(text::balance_system, cpu_w) << ' '
      << right(text::balance_cpu, percent_w) << ' ' << right(text::balance_chosen, chosen_w);
  if (ranks) out << ' ' << right(text::balance_imbalance, cpu_w);
  out << '\n';
  for (const Operation phase : order) {
    const auto p = static_cast<std::size_t>(phase);
    if (records_[p] == 0) continue;
    out << left(phase_name(phase), phase_w) << ' ' << right(std::to_string(workers_[p]), count_w)
        << ' ' << right(fixed(first_done_[p].mean, 3), done_w) << ' '
        << right(fixed(last_done_[p].mean, 3), done_w) << ' '
        << right(fixed(user_[p].mean, 3), cpu_w) << ' ' << right(fixed(system_[p].mean, 3), cpu_w)
        << ' ' << right(fixed(percent_[p].mean, 0), percent_w) << ' '
        << right(width_[p] != 0 ? std::to_string(width_[p]) : std::string(), chosen_w);
    if (ranks)
      out << ' '
          << right(imbalance_[p].n != 0 ? fixed(imbalance_[p].mean, 2) : std::string(), cpu_w);
    out << '\n';
  }
}

// The three parts go through `order` on their own, so a recorded phase that isn't in it is left
// out of the rows.
void PhaseSummary::write_table(std::ostream& out, const std::vector<Operation>& order,
                               const std::vector<std::string>& title) const {
  for (const std::string& line : title) out << line << '\n';
  write_rates(out, order);
  write_latencies(out, order);  // of every call of each kind, over all iterations
  write_balance(out, order);    // between the workers: when the first and the last ended
}
