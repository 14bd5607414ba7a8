/*
 * Turns a run of timed phases into one JSON document, written piece by piece. ResultsFile::begin
 * writes the head and leaves the "records" array open, add appends one record to it, and finish
 * closes it with the end, the outcome and the summary, so the calls must come in that order and
 * the text parses only after finish. All of them send their text through write, which keeps the
 * first error in error_ for finish to report. The helpers above build the JSON values, and dump
 * turns them into text with no exponents in its numbers.
 */
#include "results_json.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <ostream>

#include "base/message.h"
#include "figures.h"
#include "results_csv.h"
#include "revision.h"
#include "shown.h"
#include "wtree_texts.h"

namespace {

const char* status_name(PhaseRecord::Status s) {
  switch (s) {
    case PhaseRecord::Status::done:
      return "done";
    case PhaseRecord::Status::failed:
      return "failed";
    case PhaseRecord::Status::interrupted:
      return "interrupted";
  }
  return "";
}

// Every call's latency, in microseconds: count, extremes, mean, percentiles, and the
// histogram's buckets ([least ns, most ns, calls], those with calls), which merge exactly by
// adding the calls of equal buckets, as fio's and HdrHistogram's logs do.
nlohmann::ordered_json latency_json(const Histogram& h, bool with_buckets = true) {
  // Each bucket is stored with both ends included, hence the minus one: a bucket that starts at
  // 1024 ns and is 64 wide becomes [1024, 1087, calls]. The bounds stay in nanoseconds, while the
  // figures beside them are in microseconds.
  nlohmann::ordered_json buckets = nlohmann::ordered_json::array();
  h.each_bucket([&](std::size_t index, std::uint64_t n) {
    const std::uint64_t low = Histogram::bucket_low(index);
    buckets.push_back({low, low + Histogram::bucket_width(index) - 1, n});
  });
  nlohmann::ordered_json j = {{"count", h.count()},
                              {"min", us(h.min())},
                              {"mean", h.mean() / 1000.0},
                              {"p50", us(h.quantile(0.5))},
                              {"p90", us(h.quantile(0.9))},
                              {"p99", us(h.quantile(0.99))},
                              {"p99_9", us(h.quantile(0.999))},
                              {"p99_99", us(h.quantile(0.9999))},
                              {"max", us(h.max())}};
  if (with_buckets) j["buckets"] = std::move(buckets);
  return j;
}

// The processor time of a record: user and system seconds, and their sum over its wall time.
nlohmann::ordered_json cpu_json(const PhaseRecord& r) {
  // Processor time adds up over threads, so the percentage may pass 100: 3 s of user and 1 s of
  // system time in a phase of 2 s is 200.
  const double user = static_cast<double>(r.report.cpu.user_ns) / 1e9,
               system = static_cast<double>(r.report.cpu.system_ns) / 1e9;
  return {{"user_seconds", user},
          {"system_seconds", system},
          {"percent", per_second((user + system) * 100, r.seconds)}};
}

// wtree-mpi: each rank's part of a record: its host, what its threads dealt with, when its
// last one ended.
nlohmann::ordered_json ranks_json(const PhaseRecord& r, const std::vector<std::string>& hosts) {
  // Slot k of both vectors belongs to rank k, and a worker whose rank has no host is passed over.
  // Threads of one rank run side by side, so their items are added but the longest time is taken:
  // workers with 10 items in 2 s and 20 items in 3 s give 30 items and 3 s.
  std::vector<std::uint64_t> items(hosts.size());
  std::vector<double> seconds(hosts.size());
  for (const WorkerTime& w : r.report.workers)
    if (w.rank < hosts.size()) {
      items[w.rank] += w.items;
      seconds[w.rank] = std::max(seconds[w.rank], w.seconds);
    }
  nlohmann::ordered_json ranks = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < hosts.size(); ++k) {
    nlohmann::ordered_json ops = nlohmann::ordered_json::object();
    // Only the parts of rank k are used. Their latencies go without buckets, which keeps a record
    // small when there are many ranks; the merged buckets stand in the record's own operations.
    for (const RankPart& part : r.report.ranks)
      if (part.rank == k)
        each_op(part.meter, [&](Op op, const OpStats& s) {
          ops[op_name(op)] = {{"count", s.count}, {"latency_us", latency_json(s.latency, false)}};
        });
    ranks.push_back({{"rank", k},
                     {"host", hosts[k]},
                     {"count", items[k]},
                     {"seconds", seconds[k]},
                     {"operations", std::move(ops)}});
  }
  return ranks;
}

// Builds the figures of one kind of operation in a record. Fields that make sense for some kinds
// only (found, missing, left, entries, bytes) are left out for the others, so a reader must not
// expect them everywhere.
nlohmann::ordered_json operation_json(const PhaseRecord& r, Op op, const OpStats& s) {
  nlohmann::ordered_json j;
  j["count"] = s.count;
  if (op == Op::mkdir || op == Op::create) j["found"] = s.found;
  if (op == Op::unlink || op == Op::rmdir) {
    j["missing"] = s.missing;
    j["left"] = s.left;
  }
  if (op == Op::list) j["entries"] = s.entries;
  if (moves_bytes(op)) j["bytes"] = s.bytes;
  // The rate's base depends on the phase and the kind, and "rate_over" names the one used, so that
  // rates over different bases are not compared by mistake. Where no rate can be given, null is
  // written instead of a number.
  const Rate rate = kind_rate(r.phase, op, s, r.seconds, r.report.workers.size());
  const auto known = [](std::optional<double> v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  j["per_second"] = known(rate.of(static_cast<double>(s.count)));
  if (moves_bytes(op)) j["mib_per_second"] = known(rate.of(static_cast<double>(s.bytes) / mib));
  j["rate_over"] = rate.busy ? "busy" : "phase";
  j["latency_us"] = latency_json(s.latency);
  return j;
}

// JSON text with its numbers in plain notation: a number that the writer gave an exponent
// (8.7735e-05) as the shortest plain decimals that read back as the same double.
std::string plain_numbers(const std::string& text) {
  // Copies the text in one pass, changing only number tokens outside strings. 8.7735e-05 becomes
  // 0.000087735, while a file name such as "1e5" stays as it is.
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      out += c;
      // The character after a backslash is copied along with it, so that an escaped quote does not
      // end the string early.
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      if (c == '"') in_string = false;
      ++i;
    } else if (c == '"') {
      in_string = true;
      out += c;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // A token runs up to the first character that can't be in a number, or to the end of the
      // text. It holds at least the character just seen, so the loop always moves on.
      const std::size_t end = text.find_first_not_of("+-0123456789.eE", i);
      const std::string_view number =
          std::string_view(text).substr(i, (end == std::string::npos ? text.size() : end) - i);
      double v = 0;
      // Only numbers with an exponent go through a double. Integers are copied as text, since a
      // 64-bit count above 2^53 could lose its last digits on the way. A number that can't be
      // converted is copied unchanged too.
      if (number.find_first_of("eE") != std::string_view::npos &&
          std::from_chars(number.data(), number.data() + number.size(), v).ec == std::errc()) {
        out += csv_number(v);
      } else {
        out += number;
      }
      i += number.size();
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// An indent of -1 gives compact text on one line. With the replace handler, bytes that are not
// valid UTF-8 become replacement characters instead of making the library throw.
std::string dump(const nlohmann::ordered_json& j, int indent = -1) {
  // Paths and names are the system's bytes, which need not be UTF-8 (GBK on Windows).
  return plain_numbers(j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

// Phases come out in the caller's order, which ordered_json keeps. Kinds without a record are
// skipped, and so is a phase left with no kinds. A standard deviation that can't be given is null.
std::string PhaseSummary::json(const std::vector<Operation>& order) const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  const auto spread = [](const Spread& s) {
    const auto deviation = s.stddev();
    return nlohmann::ordered_json{{"least", s.least},
                                  {"mean", s.mean},
                                  {"median", s.median()},
                                  {"most", s.most},
                                  {"stddev", deviation ? nlohmann::ordered_json(*deviation)
                                                       : nlohmann::ordered_json(nullptr)}};
  };
  for (const Operation phase : order) {
    nlohmann::ordered_json ops = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < op_kinds; ++k) {
      const Cell& c = cell(phase, static_cast<Op>(k));
      if (c.seconds.n == 0) continue;
      ops[op_name(static_cast<Op>(k))] = {{"records", c.seconds.n},
                                          {"seconds", spread(c.seconds)},
                                          {"per_second", spread(c.rate)},
                                          {"rate_over", c.busy ? "busy" : "phase"},
                                          {"latency_us", latency_json(c.totals.latency)}};
    }
    if (!ops.empty()) j[phase_name(phase)] = std::move(ops);
  }
  return dump(j);
}

ResultsFile::ResultsFile(std::string path, std::ostream& standard_output)
    : path_(std::move(path)), out_(standard_output) {}

// Runs on every path, also after finish has committed or abandoned the file and when standard
// output was used, so abandon_replacement has to accept a file_ in any of these states.
ResultsFile::~ResultsFile() { fsys::abandon_replacement(file_); }

std::optional<std::string> ResultsFile::begin(const Options& options, const Plan& plan,
                                              const RunPlace& place) {
  // On failure nothing has been written yet, and the returned line tells a path that is not a file
  // from other errors.
  if (!to_standard_output()) {
    file_ = fsys::begin_replacement(path_);
    if (file_.error)
      return message(file_.not_a_file ? text::results_not_a_file : text::cannot_write_results,
                     {shown_path(path_, fsys::text_encoding()), describe(file_.error)});
  }
  using nlohmann::ordered_json;
  ordered_json j;
  j["format"] = results_format;
  j["run"] = place.run;
  j["version"] = WTREE_VERSION;
  j["revision"] = std::string(wtree_revision);
  j["label"] = options.label;
  j["command"] = options.command;
  j["start"] = iso_time(std::chrono::system_clock::now());
  j["plan"] = {{"levels", plan.levels}, {"children", plan.children},   {"root", plan.root},
               {"files", plan.files},   {"file_size", plan.file_size}, {"sparse", plan.sparse}};
  j["machine"] = {{"system", place.system},
                  {"kernel", place.kernel},
                  {"host", place.host},
                  {"cores", place.cores}};
  j["file_system"] = {{"type", place.file_system},
                      {"source", place.source},
                      {"options", place.options},
                      {"block_size", place.block_size}};
  if (options.jobs == auto_jobs)
    j["jobs"] = "auto";
  else
    j["jobs"] = options.jobs;
  j["ranks"] = place.ranks;
  j["rank_hosts"] = place.rank_hosts;
  j["iterations"] = options.iterations;
  hosts_ = place.rank_hosts;
  // With an indent the text ends in a line end and a closing brace, which are the two characters
  // taken off next. Changing the indent to compact would make the second pop_back cut into the
  // last value.
  std::string head = dump(j, 2);
  head.pop_back();  // the closing brace: the records follow
  head.pop_back();  // and the line end before it
  write(head + ",\n  \"records\": [");
  // Reached even when the head could not be written: that error waits in error_ until finish.
  return std::nullopt;
}

void ResultsFile::add(const PhaseRecord& r) {
  nlohmann::ordered_json ops = nlohmann::ordered_json::object();
  each_op(r.report.meter,
          [&](Op op, const OpStats& s) { ops[op_name(op)] = operation_json(r, op, s); });
  nlohmann::ordered_json workers = nlohmann::ordered_json::array();
  for (const WorkerTime& w : r.report.workers)
    workers.push_back({{"rank", w.rank},
                       {"thread", w.thread},
                       {"count", w.items},
                       {"seconds", w.seconds},
                       {"per_second", per_second(static_cast<double>(w.items), w.seconds)}});
  // These two and the workers' own times show how unevenly the threads finished.
  const auto [first, last] = first_and_last_done(r);
  nlohmann::ordered_json j = {{"phase", phase_name(r.phase)},
                              {"iteration", r.iteration},
                              {"start", iso_time(r.start)},
                              {"end", iso_time(r.end)},
                              {"seconds", r.seconds},
                              {"status", status_name(r.status)},
                              {"operations", std::move(ops)},
                              {"workers", std::move(workers)},
                              {"first_done", first},
                              {"last_done", last},
                              {"cpu", cpu_json(r)}};
  // Needs the hosts that begin stored; a run with a single rank gets no "ranks" in its records.
  if (hosts_.size() > 1) j["ranks"] = ranks_json(r, hosts_);
  if (r.report.width != 0) j["jobs_chosen"] = r.report.width;
  if (r.sync_seconds) j["sync_seconds"] = *r.sync_seconds;
  // The comma goes before each record but the first, so the array never ends in a stray comma,
  // however the run stops.
  write((first_ ? "\n    " : ",\n    ") + dump(j));
  first_ = false;
}

std::optional<std::string> ResultsFile::finish(const PhaseSummary& summary,
                                               const std::vector<Operation>& order,
                                               const RunEnd& end) {
  nlohmann::ordered_json outcome = {{"status", end.how == RunEnd::How::done     ? "done"
                                               : end.how == RunEnd::How::failed ? "failed"
                                                                                : "stopped"}};
  // The caller may fill in the signal's name whatever the outcome, so it is written for a stopped
  // run only.
  if (end.how == RunEnd::How::stopped) outcome["signal"] = end.signal;
  outcome["iterations_done"] = end.iterations_done;
  write("\n  ],\n  \"end\": \"" + iso_time(std::chrono::system_clock::now()) +
        "\",\n  \"outcome\": " + dump(outcome) + ",\n  \"summary\": " + summary.json(order) +
        "\n}\n");
  if (to_standard_output()) {
    if (!error_) return std::nullopt;
    return message(text::cannot_write_output, {describe(error_)});
  }
  // After an earlier write error the replacement is dropped and the old results stay. Otherwise
  // the commit may itself fail, and its error is reported the same way.
  SystemError e = error_;
  if (e)
    fsys::abandon_replacement(file_);
  else
    e = fsys::commit_replacement(file_, path_);
  if (!e) return std::nullopt;
  return message(text::cannot_write_results,
                 {shown_path(path_, fsys::text_encoding()), describe(e)});
}

void ResultsFile::write(std::string_view bytes) {
  // Standard output is the results' alone then (all else goes to standard error): written at
  // once, each failure with its own reason.
  if (error_) return;
  if (to_standard_output()) {
    // Text already buffered in the stream must go out first, because the next call bypasses that
    // buffer and would otherwise overtake it.
    out_.flush();
    error_ = fsys::write_standard_output(bytes);
    return;
  }
  error_ = fsys::write_replacement(file_, bytes);
}
