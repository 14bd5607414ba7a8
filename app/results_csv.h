// Rows of results appended to files across runs: the --csv file's rows, and the file they
// (and the live view's rows) are appended to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/internal/results_files.h"
#include "phases.h"
#include "results_json.h"

// A file that rows are appended to: opened (made when missing) before any work; a header row
// when it is new or empty. Each row is one write, so that runs appending to one file at once
// keep their rows whole.
class AppendedFile {
 public:
  AppendedFile() = default;
  ~AppendedFile();
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;
  // `empty_first`: the file is emptied first (it is this run's alone). The line that says why
  // it can't be, or nothing.
  std::optional<std::string> open(const std::string& path, std::string_view header,
                                  bool empty_first = false);
  void append(std::string_view rows);
  // The first failure to write, said as a line, or nothing.
  std::optional<std::string> close();

 private:
  std::string path_;
  fsys::Appending file_;
  SystemError error_;
};

// A number as CSV fields hold it: the shortest decimals that read back as the same double, in
// plain notation (no exponent).
std::string csv_number(double v);

// What a run is and where, the first columns of every row of both CSV files, so that rows
// group by run, host and file system without the command line: the format, the run's identity,
// the label, the version and revision, the host, system and kernel, the file system's type,
// source and options, the jobs asked and the ranks, the plan.
std::string run_columns();
std::string run_fields(const Options& options, const Plan& plan, const RunPlace& place);

// The rows of the --csv file for one record: one a kind of operation that happened, after the
// run's fields (`run`, from run_fields).
std::string csv_header();
std::string csv_rows(const PhaseRecord& r, std::string_view run);
