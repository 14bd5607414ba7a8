/*
 * Builds the rows of the results CSV and appends them to a file that may already hold earlier
 * ones. run_columns() and csv_header() name the columns that run_fields() and csv_rows() fill, so
 * each pair must change together and in the same order. An AppendedFile is opened, appended to and
 * closed in that order; a failed write is kept and reported only by close().
 */
#include "results_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/message.h"
#include "figures.h"
#include "revision.h"
#include "shown.h"
#include "wtree_texts.h"

// Runs also after close() or a refused open(), so end_appending() has to accept a file already
// ended.
AppendedFile::~AppendedFile() { fsys::end_appending(file_); }

std::optional<std::string> AppendedFile::open(const std::string& path, std::string_view header,
                                              bool empty_first) {
  path_ = path;
  file_ = fsys::begin_appending(path, empty_first, header);
  if (file_.error)
    return message(file_.not_a_file ? text::results_not_a_file : text::cannot_write_results,
                   {shown_path(path, fsys::text_encoding()), describe(file_.error)});
  // Rows under another header would be read as other columns: refused, the first column that
  // differs named.
  const std::string_view want = header.substr(0, header.find('\n'));
  // An empty file has no earlier rows to disagree with, so its first line is not compared.
  if (!file_.empty && file_.first_line != want) {
    // Splits at each comma without regard to quotes, so column names must hold neither. At the
    // last column `comma` is npos and substr() takes the rest.
    const auto columns = [](std::string_view line) {
      std::vector<std::string_view> c;
      for (std::size_t from = 0;;) {
        const std::size_t comma = line.find(',', from);
        c.push_back(line.substr(from, comma - from));
        if (comma == std::string_view::npos) return c;
        from = comma + 1;
      }
    };
    const auto got = columns(file_.first_line), wanted = columns(want);
    // Counts the leading columns that agree: "format,run,host" against "format,run,label" stops at
    // 2, so column 3 is named with "host" and "label". When one line merely ends sooner, its side
    // is shown as empty.
    std::size_t k = 0;
    while (k < got.size() && k < wanted.size() && got[k] == wanted[k]) ++k;
    fsys::end_appending(file_);
    return message(
        text::csv_other_header,
        {shown_path(path, fsys::text_encoding()), std::to_string(k + 1),
         shown_start(k < got.size() ? got[k] : std::string_view(), fsys::text_encoding()),
         shown_start(k < wanted.size() ? wanted[k] : std::string_view(), fsys::text_encoding())});
  }
  return std::nullopt;
}

void AppendedFile::append(std::string_view rows) {
  // After one failed write the later ones are skipped, which keeps the first error and adds no
  // rows after a gap.
  if (!error_ && file_.file >= 0) error_ = fsys::write_appending(file_, rows);
}

std::optional<std::string> AppendedFile::close() {
  const SystemError closed = fsys::end_appending(file_);
  // The file is ended even when a write failed, but the write's error is the one reported, as it
  // came first.
  const SystemError e = error_ ? error_ : closed;
  if (!e) return std::nullopt;
  return message(text::cannot_write_results,
                 {shown_path(path_, fsys::text_encoding()), describe(e)});
}

namespace {

// A text field of the CSV: one that a spreadsheet would take as a formula (starting with =, +,
// -, @, a tab or a carriage return) begins with ' instead, as the usual advice for CSV exports
// goes; then quoted when it holds a comma, a quote or a line end (RFC 4180).
std::string csv_field(std::string_view text) {
  std::string v(text);
  // The ' goes in before the test for quoting, so it ends up inside the quotes: =a,b becomes
  // "'=a,b".
  if (!v.empty() && std::string_view("=+-@\t\r").find(v[0]) != std::string_view::npos)
    v.insert(v.begin(), '\'');
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) return v;
  std::string q = "\"";
  for (const char c : v) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

}  // namespace

std::string csv_number(double v) {
  // Infinity and NaN leave the field empty.
  if (!std::isfinite(v)) return "";
  char b[400];  // the longest plain double: 309 digits, a point and 17 decimals
  // With no precision given, to_chars writes the fewest digits that read back as the same value,
  // without an exponent and whatever the locale: 0.1 stays 0.1.
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(b, r.ptr) : std::string();
}

std::string run_columns() {
  return "format,run,label,version,revision,host,system,kernel,file_system,fs_source,fs_options,"
         "jobs,ranks,levels,children,files,file_size,sparse";
}

std::string run_fields(const Options& options, const Plan& plan, const RunPlace& place) {
  const std::string jobs = options.jobs == auto_jobs ? "auto" : std::to_string(options.jobs);
  std::string f;
  // Free text passes through csv_field(); place.run, the version and the revision go in as they
  // are, so they must hold no comma, quote or line end. The comma depends on `f` being non-empty,
  // which the format number in first place ensures, so an empty label still keeps its column.
  for (const std::string& field :
       {std::to_string(results_format), place.run, csv_field(options.label),
        std::string(WTREE_VERSION), std::string(wtree_revision), csv_field(place.host),
        csv_field(place.system), csv_field(place.kernel), csv_field(place.file_system),
        csv_field(place.source), csv_field(place.options), jobs, std::to_string(place.ranks),
        std::to_string(plan.levels), std::to_string(plan.children),
        std::to_string(std::max(plan.files, 0)), std::to_string(plan.file_size),
        std::string(plan.sparse ? "1" : "0")})
    (f += f.empty() ? "" : ",") += field;
  return f;
}

std::string csv_header() {
  // Adding, renaming or moving a column makes open() refuse files begun under the old header.
  return run_columns() +
         ",phase,iteration,operation,status,count,bytes,seconds,per_second,rate_over,"
         "mib_per_second,jobs_chosen,cpu_user_seconds,cpu_system_seconds,cpu_percent,p50_us,"
         "p90_us,p99_us,p99_9_us,p99_99_us,max_us,start\n";
}

std::string csv_rows(const PhaseRecord& r, std::string_view run) {
  // Indexed by the status's numeric value, so the order must follow that of its enumerators.
  static constexpr const char* statuses[] = {"done", "failed", "interrupted"};
  const double user = static_cast<double>(r.report.cpu.user_ns) / 1e9,
               system = static_cast<double>(r.report.cpu.system_ns) / 1e9;
  std::string rows;
  // Adds one row for each kind visited. The phase's seconds, CPU times and chosen jobs are
  // repeated in each of its rows, so they must not be summed over them.
  each_op(r.report.meter, [&](Op op, const OpStats& s) {
    // A rate over the kind's busy time that is not known (its calls untimed): an empty field.
    const Rate rate = kind_rate(r.phase, op, s, r.seconds, r.report.workers.size());
    const auto known = [](std::optional<double> v) { return v ? csv_number(*v) : std::string(); };
    const Histogram& h = s.latency;
    const auto micros = [&](double q) { return csv_number(us(h.quantile(q))); };
    // A width of 0 leaves jobs_chosen empty, and rate_over tells whether the row's two rates are
    // over busy time or the phase's.
    rows += std::string(run) + ',' + phase_name(r.phase) + ',' + std::to_string(r.iteration) + ',' +
            op_name(op) + ',' + statuses[static_cast<int>(r.status)] + ',' +
            std::to_string(s.count) + ',' + std::to_string(s.bytes) + ',' + csv_number(r.seconds) +
            ',' + known(rate.of(static_cast<double>(s.count))) + ',' +
            (rate.busy ? "busy" : "phase") + ',' +
            known(rate.of(static_cast<double>(s.bytes) / mib)) + ',' +
            (r.report.width != 0 ? std::to_string(r.report.width) : std::string()) + ',' +
            csv_number(user) + ',' + csv_number(system) + ',' +
            csv_number(per_second((user + system) * 100, r.seconds)) + ',' + micros(0.5) + ',' +
            micros(0.9) + ',' + micros(0.99) + ',' + micros(0.999) + ',' + micros(0.9999) + ',' +
            csv_number(us(h.max())) + ',' + iso_time(r.start) + '\n';
  });
  return rows;
}
