// Rows of results appended to files across runs: the --csv file's rows, and the file they
// (and the live view's rows) are appended to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/internal/results_files.h"
#include "phases.h"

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

// The rows of the --csv file for one record: one a kind of operation that happened.
inline constexpr std::string_view csv_header =
    "label,phase,iteration,operation,count,bytes,seconds,per_second,mib_per_second,p50_us,"
    "p99_us,max_us,start\n";
std::string csv_rows(const PhaseRecord& r, std::string_view label);
