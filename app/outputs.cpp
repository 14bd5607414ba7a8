#include "outputs.h"

#include <array>
#include <chrono>
#include <thread>

#include "base/message.h"
#include "live.h"
#include "picture.h"
#include "result_places.h"
#include "shown.h"
#include "wtree_texts.h"

struct Outputs::Files {
  Plan plan;
  RunPlace place;          // where the run happens, for the table's title and the results file
  std::string run_fields;  // the same, as the CSV rows begin
  PhaseSummary summary;
  std::optional<ResultsFile> results;  // --json
  AppendedFile csv;                    // --csv
  std::optional<Picture> picture;      // --svg: what it is drawn from, and where it goes
  fsys::Replacement svg_file;
  AppendedFile live_file;  // --live-csv
  LiveCounts live;
  std::optional<LiveCsv> live_csv;  // the sampler, for the live CSV and the picture: last, as
                                    // it writes to those above until it ends
  bool closed = false;
};

namespace {

// A run's identity: 32 hex digits from the system's random source (should it fail, from the
// clock), so that the rows of many runs in one file group by run without a label.
std::string run_identity() {
  std::array<unsigned char, 16> bytes{};
  if (fsys::random_bytes(bytes)) {
    auto t =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    for (unsigned char& b : bytes) {
      t = t * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(t >> 56);
    }
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bytes) (id += digits[b >> 4]) += digits[b & 15];
  return id;
}

// What the run is and where it happens, for the results files: the file system of the tree,
// or of the nearest directory above it that exists.
RunPlace run_place(const Options& options, const Plan& plan) {
  RunPlace place;
  place.run = run_identity();
  place.system = options.system_name;
  place.kernel = options.kernel_release;
  place.host = options.host_name;
  place.cores = std::thread::hardware_concurrency();
  place.ranks = options.ranks;
  place.rank_hosts = options.rank_hosts;
  if (const auto kind = fsys::file_system_kind(nearest_existing(plan))) {
    place.file_system = kind->name;
    place.block_size = kind->block_size;
    place.source = kind->source;
    place.options = kind->options;
  }
  return place;
}

// A size as its largest binary unit that holds it whole: 4 KiB, 1536 B, 2 GiB.
std::string size_shown(std::uint64_t bytes) {
  static constexpr const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  std::size_t unit = 0;
  while (bytes != 0 && bytes % 1024 == 0 && unit + 1 < std::size(units)) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + ' ' + units[unit];
}

// The table's title: the label and the tree, with its files; then the phases, the iterations,
// the jobs (and what --jobs auto chose), the file system's type and the ranks.
std::vector<std::string> table_title(const Options& options, const Plan& plan,
                                     const PhaseSummary& summary, const RunPlace& place) {
  std::string tree = message(options.label.empty() ? text::table_title : text::table_title_label,
                             {std::to_string(plan.levels), std::to_string(plan.children),
                              shown_start(options.label, fsys::text_encoding())});
  if (plan.files > 0) {
    tree += plan.file_size == 0
                ? message(text::table_title_empty_files, {std::to_string(plan.files)})
                : message(text::table_title_files,
                          {std::to_string(plan.files), size_shown(plan.file_size)});
    if (plan.sparse) tree += text::table_title_sparse;
  }
  std::string phases;
  for (const Operation p : options.phases) (phases += phases.empty() ? "" : ",") += phase_name(p);
  std::string jobs = std::to_string(options.jobs);
  if (options.jobs == auto_jobs) {
    const auto [least, most] = summary.chosen_widths();
    jobs = message(text::table_title_auto,
                   {least == most ? std::to_string(most)
                                  : std::to_string(least) + '-' + std::to_string(most)});
  }
  std::string run = message(
      text::table_title_run,
      {phases, std::to_string(options.iterations), jobs,
       place.file_system.empty() ? std::string(text::table_title_unknown) : place.file_system});
  if (options.ranks > 1) run += message(text::table_title_ranks, {std::to_string(options.ranks)});
  return {tree, run};
}

std::string cannot_write(const std::string& path, SystemError e, bool not_a_file = false) {
  return message(not_a_file ? text::results_not_a_file : text::cannot_write_results,
                 {shown_path(path, fsys::text_encoding()), describe(e)});
}

}  // namespace

Outputs::Outputs(const Options& options, Streams& io)
    : options_(options), io_(io), files_(std::make_unique<Files>()) {}

Outputs::~Outputs() = default;

std::optional<std::string> Outputs::open(const Plan& plan) {
  Files& f = *files_;
  f.plan = plan;
  f.place = run_place(options_, plan);
  f.run_fields = run_fields(options_, plan, f.place);
  if (auto wrong = results_in_tree(options_, plan)) return wrong;
  if (!options_.svg.empty()) {
    f.svg_file = fsys::begin_replacement(options_.svg);
    if (f.svg_file.error)
      return cannot_write(options_.svg, f.svg_file.error, f.svg_file.not_a_file);
    f.picture.emplace();
  }
  if (!options_.csv.empty())
    if (auto wrong = f.csv.open(options_.csv, csv_header())) return wrong;
  if (!options_.live_csv.empty())
    if (auto wrong = f.live_file.open(options_.live_csv, LiveCsv::header(), true)) return wrong;
  // Last, as it writes its head at once (to standard output too).
  if (!options_.json.empty()) {
    f.results.emplace(options_.json, io_.out);
    if (auto wrong = f.results->begin(options_, plan, f.place)) return wrong;
  }
  if (!options_.live_csv.empty() || f.picture)
    f.live_csv.emplace(options_.live_csv.empty() ? nullptr : &f.live_file,
                       f.picture ? &*f.picture : nullptr, f.live,
                       std::chrono::milliseconds(options_.live_interval_ms), f.run_fields);
  return std::nullopt;
}

bool Outputs::results_on_standard_output() const {
  return files_->results && files_->results->to_standard_output();
}

std::ostream& Outputs::said() const { return results_on_standard_output() ? io_.err : io_.out; }

LiveCounts* Outputs::live() const { return files_->live_csv ? &files_->live : nullptr; }

void Outputs::walk_ended() {
  if (files_->live_csv) files_->live_csv->sample_now();
}

void Outputs::record(const PhaseRecord& r) {
  Files& f = *files_;
  said() << phase_line(r, options_.iterations) << '\n';
  f.summary.add(r);
  if (f.results) f.results->add(r);
  f.csv.append(csv_rows(r, f.run_fields));
}

std::optional<std::string> Outputs::close(const std::optional<RunEnd>& end) {
  Files& f = *files_;
  if (f.closed) return std::nullopt;
  f.closed = true;
  std::optional<std::string> wrong;
  const auto keep = [&wrong](std::optional<std::string> w) {
    if (!wrong) wrong = std::move(w);
  };
  if (end) {
    const std::vector<std::string> title = table_title(options_, f.plan, f.summary, f.place);
    f.summary.write_table(said(), options_.phases, title);
    said().flush();
    if (f.results) keep(f.results->finish(f.summary, options_.phases, *end));
    if (f.picture && f.live_csv) {
      f.live_csv->sample_now();
      std::string command;
      for (const std::string& word : options_.command)
        (command += command.empty() ? "" : " ") += word;
      SystemError e = fsys::write_replacement(
          f.svg_file,
          f.picture->svg(title, command, f.summary, options_.phases, options_.iterations));
      if (!e) e = fsys::commit_replacement(f.svg_file, options_.svg);
      if (e) keep(cannot_write(options_.svg, e));
    }
    keep(f.csv.close());
  }
  f.live_csv.reset();
  keep(f.live_file.close());
  fsys::abandon_replacement(f.svg_file);  // written above, or nothing to show
  return wrong;
}
