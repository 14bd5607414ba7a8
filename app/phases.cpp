#include "phases.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "base/message.h"
#include "shown.h"
#include "wtree_texts.h"

const char* phase_name(Operation op) {
  switch (op) {
    case Operation::make:
      return "make";
    case Operation::check:
      return "check";
    case Operation::verify:
      return "verify";
    case Operation::remove:
      return "remove";
  }
  return "";
}

namespace {

constexpr double mib = 1024.0 * 1024.0;

double per_second(double amount, double seconds) { return seconds > 0 ? amount / seconds : 0; }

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

}  // namespace

void PhaseTable::Spread::add(double v, bool first) {
  least = first ? v : std::min(least, v);
  most = first ? v : std::max(most, v);
  sum += v;
}

void PhaseTable::add(const PhaseRecord& r) {
  Row& row = rows_[static_cast<std::size_t>(r.phase)];
  const bool first = row.records++ == 0;
  row.entries = r.entries;
  row.bytes = r.bytes;
  row.seconds.add(r.seconds, first);
  row.rate.add(per_second(static_cast<double>(r.entries), r.seconds), first);
  row.data.add(per_second(static_cast<double>(r.bytes) / mib, r.seconds), first);
}

void PhaseTable::write(std::ostream& out, const std::vector<Operation>& order) const {
  out << text::phases_head << '\n';
  for (const Operation phase : order) {
    const Row& row = rows_[static_cast<std::size_t>(phase)];
    if (row.records == 0) continue;
    const auto n = static_cast<double>(row.records);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%-8s %12llu %13llu %9.3f %9.3f %9.3f %15.0f %9.0f %9.0f %14.1f %6.1f %6.1f",
                  phase_name(phase), static_cast<unsigned long long>(row.entries),
                  static_cast<unsigned long long>(row.bytes), row.seconds.least,
                  row.seconds.sum / n, row.seconds.most, row.rate.least, row.rate.sum / n,
                  row.rate.most, row.data.least, row.data.sum / n, row.data.most);
    out << line << '\n';
  }
}

ResultsFile::ResultsFile(std::string path, std::ostream& standard_output)
    : path_(std::move(path)), out_(standard_output) {}

ResultsFile::~ResultsFile() { fsys::abandon_replacement(file_); }

std::optional<std::string> ResultsFile::begin(const Options& options, const Plan& plan,
                                              const RunPlace& place) {
  if (!to_standard_output()) {
    file_ = fsys::begin_replacement(path_);
    if (file_.error)
      return message(file_.not_a_file ? text::json_not_a_file : text::cannot_write_json,
                     {shown_path(path_, fsys::text_encoding()), describe(file_.error)});
  }
  using nlohmann::ordered_json;
  ordered_json j;
  j["command"] = options.command;
  j["plan"] = {{"levels", plan.levels}, {"children", plan.children},   {"root", plan.root},
               {"files", plan.files},   {"file_size", plan.file_size}, {"sparse", plan.sparse}};
  j["machine"] = {{"system", place.system}, {"host", place.host}, {"cores", place.cores}};
  j["file_system"] = {{"type", place.file_system}, {"block_size", place.block_size}};
  j["jobs"] = options.jobs;
  j["ranks"] = place.ranks;
  j["iterations"] = options.iterations;
  // Paths and names are the system's bytes, which need not be UTF-8 (GBK on Windows).
  std::string head = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  head.pop_back();  // the closing brace: the records follow
  head.pop_back();  // and the line end before it
  write(head + ",\n  \"records\": [");
  return std::nullopt;
}

void ResultsFile::add(const PhaseRecord& r) {
  const nlohmann::ordered_json j = {
      {"phase", phase_name(r.phase)},
      {"iteration", r.iteration},
      {"status", status_name(r.status)},
      {"entries", r.entries},
      {"bytes", r.bytes},
      {"seconds", r.seconds},
      {"entries_per_second", per_second(static_cast<double>(r.entries), r.seconds)},
      {"mib_per_second", per_second(static_cast<double>(r.bytes) / mib, r.seconds)},
      {"failed", r.failed}};
  write((first_ ? "\n    " : ",\n    ") + j.dump());
  first_ = false;
}

std::optional<std::string> ResultsFile::finish() {
  write("\n  ]\n}\n");
  if (to_standard_output()) {
    out_.flush();
    return std::nullopt;  // a lost standard output is the program's to report
  }
  SystemError e = error_;
  if (e)
    fsys::abandon_replacement(file_);
  else
    e = fsys::commit_replacement(file_, path_);
  if (!e) return std::nullopt;
  return message(text::cannot_write_json, {shown_path(path_, fsys::text_encoding()), describe(e)});
}

void ResultsFile::write(std::string_view bytes) {
  if (to_standard_output()) {
    out_ << bytes;
    return;
  }
  if (!error_) error_ = fsys::write_replacement(file_, bytes);
}
