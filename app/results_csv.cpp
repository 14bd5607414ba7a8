#include "results_csv.h"

#include <cstdio>

#include "base/message.h"
#include "figures.h"
#include "shown.h"
#include "wtree_texts.h"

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
  if (!file_.empty && file_.first_line != want) {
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
  if (!error_ && file_.file >= 0) error_ = fsys::write_appending(file_, rows);
}

std::optional<std::string> AppendedFile::close() {
  const SystemError closed = fsys::end_appending(file_);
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
  if (!v.empty() && std::string_view("=+-@\t\r").find(v[0]) != std::string_view::npos)
    v.insert(v.begin(), '\'');
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) return v;
  std::string q = "\"";
  for (const char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

std::string number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

}  // namespace

std::string csv_rows(const PhaseRecord& r, std::string_view label) {
  std::string rows;
  each_op(r.report.meter, [&](Op op, const OpStats& s) {
    // A rate over the kind's busy time that is not known (its calls untimed): an empty field.
    const Rate rate = kind_rate(r.phase, op, s, r.seconds, r.report.workers.size());
    const auto known = [](std::optional<double> v) { return v ? number(*v) : std::string(); };
    rows += csv_field(label) + ',' + phase_name(r.phase) + ',' + std::to_string(r.iteration) + ',' +
            op_name(op) + ',' + std::to_string(s.count) + ',' + std::to_string(s.bytes) + ',' +
            number(r.seconds) + ',' + known(rate.of(static_cast<double>(s.count))) + ',' +
            known(rate.of(static_cast<double>(s.bytes) / mib)) + ',' +
            number(us(s.latency.quantile(0.5))) + ',' + number(us(s.latency.quantile(0.99))) + ',' +
            number(us(s.latency.max())) + ',' + iso_time(r.start) + '\n';
  });
  return rows;
}
