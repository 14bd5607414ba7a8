// What a run writes besides its messages: the table of timed phases, the results files (JSON,
// CSV rows), the live view (its CSV and the samples the picture is drawn from) and the picture.
// One object owns them all: opened together before any work, given each phase's record, and
// closed together at the end, also after a failure or a signal, keeping what was measured.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "command_line.h"
#include "dialogue.h"
#include "phases.h"
#include "results_csv.h"
#include "results_json.h"
#include "tree/plan.h"

class LiveCounts;

class Outputs {
 public:
  Outputs(const Options& options, Streams& io);
  ~Outputs();
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // Before any work: every output the options ask for made ready (none inside the tree of
  // `plan`; the JSON's head written), the live view started; otherwise the line that says why
  // one can't be.
  std::optional<std::string> open(const Plan& plan);
  // Where what is said goes: standard error when the results are on standard output.
  std::ostream& said() const;
  bool results_on_standard_output() const;

  // Where walks count as they go for the live view, or nothing; a walk that ended there: its
  // last counts sampled before the next begins.
  LiveCounts* live() const;
  void walk_ended();

  // One phase's record: its line said, and into the table's summary, the JSON and the CSV.
  void record(const PhaseRecord& r);
  // At the end of a run of phases: the table, the JSON's end, the picture. Then, for every
  // run, every file finished and put in its place. The first line that says what was lost, or
  // nothing; nothing at all once closed.
  std::optional<std::string> close(const std::optional<RunEnd>& end = std::nullopt);

 private:
  struct Files;
  const Options& options_;
  Streams& io_;
  std::unique_ptr<Files> files_;
};
