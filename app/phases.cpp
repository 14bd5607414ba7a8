#include "phases.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>

#include "texts.h"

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

struct Spread {
  double least = 0, mean = 0, most = 0;
};

template <class Value>
Spread spread(const std::vector<const PhaseRecord*>& rows, Value value) {
  Spread s;
  if (rows.empty()) return s;
  s.least = s.most = value(*rows.front());
  for (const PhaseRecord* r : rows) {
    const double v = value(*r);
    s.least = std::min(s.least, v);
    s.most = std::max(s.most, v);
    s.mean += v;
  }
  s.mean /= static_cast<double>(rows.size());
  return s;
}

double per_second(double amount, double seconds) { return seconds > 0 ? amount / seconds : 0; }

}  // namespace

void write_phase_table(std::ostream& out, const std::vector<Operation>& phases,
                       const std::vector<PhaseRecord>& records) {
  out << text::phases_head << '\n';
  for (const Operation phase : phases) {
    std::vector<const PhaseRecord*> rows;
    for (const PhaseRecord& r : records)
      if (r.phase == phase) rows.push_back(&r);
    if (rows.empty()) continue;
    const Spread seconds = spread(rows, [](const PhaseRecord& r) { return r.seconds; });
    const Spread rate = spread(rows, [](const PhaseRecord& r) {
      return per_second(static_cast<double>(r.entries), r.seconds);
    });
    const Spread data = spread(rows, [](const PhaseRecord& r) {
      return per_second(static_cast<double>(r.bytes) / mib, r.seconds);
    });
    char line[256];
    std::snprintf(line, sizeof line,
                  "%-8s %12llu %13llu %9.3f %9.3f %9.3f %15.0f %9.0f %9.0f %14.1f %6.1f %6.1f",
                  phase_name(phase), static_cast<unsigned long long>(rows.front()->entries),
                  static_cast<unsigned long long>(rows.front()->bytes), seconds.least, seconds.mean,
                  seconds.most, rate.least, rate.mean, rate.most, data.least, data.mean, data.most);
    out << line << '\n';
  }
}

std::string results_json(const Options& options, const Plan& plan, const RunPlace& place,
                         const std::vector<PhaseRecord>& records) {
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
  ordered_json list = ordered_json::array();
  for (const PhaseRecord& r : records)
    list.push_back({{"phase", phase_name(r.phase)},
                    {"iteration", r.iteration},
                    {"entries", r.entries},
                    {"bytes", r.bytes},
                    {"seconds", r.seconds},
                    {"entries_per_second", per_second(static_cast<double>(r.entries), r.seconds)},
                    {"mib_per_second", per_second(static_cast<double>(r.bytes) / mib, r.seconds)},
                    {"failed", r.failed}});
  j["records"] = std::move(list);
  // Paths and names are the system's bytes, which need not be UTF-8 (GBK on Windows).
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
