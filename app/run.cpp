#include "run.h"

#include <chrono>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/internal/paths.h"
#include "base/internal/saturating.h"
#include "base/internal/spawn.h"
#include "base/message.h"
#include "command_line.h"
#include "console/console.h"
#include "dialogue.h"
#include "live.h"
#include "phases.h"
#include "picture.h"
#include "progress.h"
#include "refusals.h"
#include "result_places.h"
#include "shown.h"
#include "stall.h"
#include "tree/fit.h"
#include "tree/jobs.h"
#include "wtree_texts.h"

namespace {

class Run {
 public:
  Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
      const WalkTree& walk, const BeforeWork& before_work)
      : options_(options),
        io_{in, out, err, std::nullopt},
        walk_(walk),
        before_work_(before_work) {}

  int run() {
    // The plan a command line gives comes first: no results file may be made inside it.
    std::optional<Plan> given;
    if (!asking()) {
      given = plan_from_values(io_, options_.values);
      if (!given) return exit_usage;
      if (const auto wrong = results_in_tree(options_, *given)) return io_.refuse(*wrong);
    }
    // The live view's file and the picture's are judged before any work, like the results
    // files; both are drawn from the same samples.
    AppendedFile live_file;
    LiveCounts live;
    std::optional<LiveCsv> live_csv;
    if (!options_.svg.empty()) {
      svg_file_ = fsys::begin_replacement(options_.svg);
      if (svg_file_.error)
        return io_.refuse(
            message(svg_file_.not_a_file ? text::json_not_a_file : text::cannot_write_json,
                    {shown_path(options_.svg, fsys::text_encoding()), describe(svg_file_.error)}));
      picture_.emplace();
    }
    if (!options_.live_csv.empty() || picture_) {
      if (!options_.live_csv.empty())
        if (const auto wrong = live_file.open(options_.live_csv, LiveCsv::header, true))
          return io_.refuse(*wrong);
      live_ = &live;
      live_csv.emplace(options_.live_csv.empty() ? nullptr : &live_file,
                       picture_ ? &*picture_ : nullptr, live,
                       std::chrono::milliseconds(options_.live_interval_ms));
      live_csv_ = &*live_csv;
    }
    int status = dispatch(given);
    if (live_csv) {
      live_csv_ = nullptr;
      live_csv.reset();
      if (const auto wrong = live_file.close()) {
        io_.err << *wrong << std::endl;
        if (status == exit_success) status = exit_failure;
      }
    }
    fsys::abandon_replacement(svg_file_);  // written by the phases, or nothing to show
    // Lost output is a failure of the work: the user did not get what the program said.
    if (!io_.out_error || status == exit_interrupted) return status;
    io_.err << message(text::cannot_write_output, {describe(*io_.out_error)}) << std::endl;
    return status == exit_success ? exit_failure : status;
  }

 private:
  bool asking() const { return options_.values.empty(); }

  // Whether the work may begin: asked once, before the first walk.
  bool may_begin(const Plan& plan, Operation op) const {
    return !before_work_ || before_work_(plan, op);
  }

  // The tree, then what is done to it.
  int dispatch(std::optional<Plan> plan) {
    if (asking()) plan = ask_plan(io_, options_.console_effects);
    if (!plan) return exit_usage;
    plan->files = options_.files;
    plan->file_size = options_.file_size;
    plan->sparse = options_.sparse;
    const TreeSize size = measure(*plan);
    if (!options_.phases.empty()) return run_phases(*plan, size);
    if (options_.op == Operation::check || options_.op == Operation::verify)
      return check(*plan, size);
    if (options_.op == Operation::remove) return remove(*plan, size);
    const Fit fit = judge(*plan, size);
    if (options_.dry_run) return show_plan(io_, asking(), *plan, size, fit);
    if (fit.refusal) return io_.refuse(refusal_text(*fit.refusal, size));
    if (!may_begin(*plan, Operation::make)) return exit_failure;
    if (asking()) {
      io_.out << text::generating << std::endl;
      io_.check_output();
    }
    return make(*plan, size);
  }

  // What one walk of the tree did, operation by operation, and how long it took.
  struct Walked {
    Failures failures;
    Tally tally;
    double seconds = 0;
    bool stopped = false;    // the run must stop: interrupted, during the walk or after it
    bool cut_short = false;  // the walk itself was stopped before it had done everything
    Meter meter;
    std::vector<WorkerTime> workers;
    std::chrono::system_clock::time_point start, end;
    std::uint32_t width = 0;  // --jobs auto: the width chosen
    bool stalled = false;     // stopped for making no progress (--stall-abort)
  };

  // After a -v line: the width --jobs auto chose.
  std::string width_note(const Walked& w) const {
    return options_.jobs == auto_jobs && w.width != 0
               ? message(text::width_chosen, {std::to_string(w.width)})
               : std::string();
  }

  // One walk for `op`; under --phases `iteration` names it on the progress line ("remove 2/3").
  Walked walk(const Plan& plan, Operation op, const TreeSize& size, std::uint32_t iteration = 0) {
    const auto start = std::chrono::steady_clock::now();
    const auto wall = std::chrono::system_clock::now();
    catch_interrupts();
    std::string name;
    if (iteration != 0)
      name = std::string(phase_name(op)) + ' ' + std::to_string(iteration) + '/' +
             std::to_string(options_.iterations);
    if (live_) live_->begin(phase_name(op), iteration == 0 ? 1 : iteration);
    Progress progress(size.items(), err_is_terminal(), io_.err,
                      size.files != 0 ? text::progress_files : nullptr, name, live_);
    TreeSink sink(progress.ticker(), options_.time_calls);
    sink.count_extra(options_.verbose);
    if (!stall_) stall_.emplace(options_.stall, io_.err, 0, options_.host_name);
    stall_->begin(
        name.empty() ? phase_name(op) : name, [&progress] { return progress.done(); },
        [&progress] { progress.stop(); });
    if (walk_)
      walk_(plan, op, sink, options_.jobs);
    else
      walk_tree_jobs(plan, op, sink, options_.jobs, options_.order);
    const bool stalled = stall_->end();
    progress.clear();
    if (live_csv_ != nullptr) live_csv_->sample_now();
    // An interrupt that came after the walk's last look stops the run all the same.
    return {sink.failures(),
            sink.tally(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            (progress.stopped() && !stalled) || interrupted(),
            progress.stopped() && !stalled,
            sink.meter(),
            sink.workers(),
            wall,
            std::chrono::system_clock::now(),
            sink.width(),
            stalled};
  }

  static std::string seconds_text(double seconds) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.3f", seconds);
    return shown;
  }

  // Why the first failure failed: the system's words, or what is wrong with a file.
  static std::string why(const Failures& f) {
    switch (f.first_problem.kind) {
      case Problem::not_regular:
        return text::not_regular;
      case Problem::wrong_size:
        return message(text::wrong_size, {std::to_string(f.first_problem.size),
                                          std::to_string(f.first_problem.wanted)});
      case Problem::wrong_data:
        return message(text::wrong_data, {std::to_string(f.first_problem.offset)});
      case Problem::moved:
        return text::moved;
      case Problem::by_system:
        break;
    }
    return describe(f.first_error);
  }

  // The line of a walk that did not do everything: `format` with the counts (directories,
  // files), the first and why.
  int report_failures(const Failures& f, const char* format) {
    io_.err << message(format, {std::to_string(f.count), std::to_string(f.files),
                                shown_path(f.first_path, fsys::text_encoding()), why(f)})
            << std::endl;
    return exit_failure;
  }

  // The line after Ctrl-C: `format` with what of the tree was dealt with (not a file cut short)
  // and the tree's size.
  // A walk given up on for making no progress: what it did is kept, the run ends with 1.
  int report_stalled(Operation op) {
    io_.err << message(text::stall_stopped, {phase_name(op)}) << std::endl;
    return exit_failure;
  }

  // `op`: what the walk did. One stopped after it had done everything (the interrupt came
  // after its last look, or while the file system was synced) says so, and not to run again.
  int report_interrupted(const Walked& w, const TreeSize& size, const char* format, Operation op) {
    const Tally& t = w.tally;
    const std::uint64_t dealt = t.made_directories + t.made_files + t.found_directories +
                                t.found_files + t.removed_directories + t.removed_files +
                                t.missing_directories + t.missing_files;
    const bool whole = !w.cut_short && dealt != 0;
    io_.err << message(whole ? text::interrupted_after : format,
                       {std::to_string(dealt), count_text(size.items(), size.saturated),
                        phase_name(op)})
            << std::endl;
    return exit_interrupted;
  }

  int make(const Plan& plan, const TreeSize& size) {
    const bool files = size.files != 0;
    const Walked w = walk(plan, Operation::make, size);
    if (w.stalled) return report_stalled(Operation::make);
    if (w.stopped)
      return report_interrupted(w, size, files ? text::interrupted_files : text::interrupted,
                                Operation::make);
    if (w.failures.count != 0 || w.failures.files != 0)
      return report_failures(w.failures, files ? text::not_made_files : text::not_made);
    if (asking()) io_.out << text::generated << std::flush;
    if (options_.verbose) {
      const Tally& t = w.tally;
      const std::uint64_t written = plan.sparse ? 0 : times_sat(t.made_files, plan.file_size);
      if (asking()) io_.out << '\n';
      io_.out << message(text::summary,
                         {std::to_string(t.made_directories), std::to_string(t.made_files),
                          std::to_string(written), std::to_string(t.found_directories),
                          std::to_string(t.found_files), seconds_text(w.seconds)})
              << width_note(w) << std::endl;
    }
    io_.check_output();
    return exit_success;
  }

  int check(const Plan& plan, const TreeSize& size) {
    if (!may_begin(plan, options_.op)) return exit_failure;
    const Walked w = walk(plan, options_.op, size);
    if (w.stalled) return report_stalled(options_.op);
    if (w.stopped) return report_interrupted(w, size, text::interrupted_check, options_.op);
    if (w.failures.count != 0 || w.failures.files != 0)
      return report_failures(w.failures, text::not_whole);
    if (options_.verbose) {
      const bool verify = options_.op == Operation::verify;
      io_.out << message(verify ? text::verified : text::checked,
                         {std::to_string(w.tally.found_directories),
                          std::to_string(w.tally.found_files), std::to_string(w.tally.extra),
                          seconds_text(w.seconds), std::to_string(verify ? size.bytes : 0)})
              << std::endl;
      io_.check_output();
    }
    return exit_success;
  }

  // The root stays: it may have been there before the tree.
  std::string root_kept(const Plan& plan) {
    return message(text::root_left,
                   {shown_path(plan.root.empty() ? "." : plan.root, fsys::text_encoding())});
  }

  int remove(const Plan& plan, const TreeSize& size) {
    if (options_.dry_run) {
      // Only the names of the plan: the directories below the root and the leaves' files.
      const std::uint64_t directories = plan.levels == 0 ? 0 : size.directories;
      io_.out << message(text::plan_directories, {count_text(size.directories, size.saturated)})
              << '\n';
      if (size.files != 0)
        io_.out << message(text::plan_files,
                           {count_text(size.files, size.saturated), std::to_string(plan.file_size)})
                << '\n';
      io_.out << message(text::would_remove, {count_text(directories, size.saturated),
                                              count_text(size.files, size.saturated)})
              << '\n'
              << root_kept(plan) << std::endl;
      io_.check_output();
      return exit_success;
    }
    if (!may_begin(plan, Operation::remove)) return exit_failure;
    const Walked w = walk(plan, Operation::remove, size);
    if (w.stalled) return report_stalled(Operation::remove);
    if (w.stopped) return report_interrupted(w, size, text::interrupted_remove, Operation::remove);
    const bool left = w.failures.count != 0 || w.failures.files != 0;
    if (left) report_failures(w.failures, text::not_removed);
    if (options_.verbose) {
      // Removed, not there and left add up to the plan.
      io_.out << message(text::removed,
                         {std::to_string(w.tally.removed_directories),
                          std::to_string(w.tally.removed_files),
                          std::to_string(w.tally.missing_directories),
                          std::to_string(w.tally.missing_files), seconds_text(w.seconds),
                          std::to_string(w.failures.count), std::to_string(w.failures.files)})
              << ' ' << root_kept(plan) << width_note(w) << std::endl;
      io_.check_output();
    }
    return left ? exit_failure : exit_success;
  }

  int run_phases(const Plan& plan, const TreeSize& size) {
    // From the first moment a results file may exist, a signal stops the run at the next step
    // and keeps what was measured, between phases and in --before-phase's command too.
    catch_interrupts();
    if (options_.phases.front() == Operation::make) {
      const Fit fit = judge(plan, size);
      if (fit.refusal) return io_.refuse(refusal_text(*fit.refusal, size));
    }
    // What the cache options need is judged before any work too.
    if (options_.drop_caches)
      if (const SystemError e = fsys::can_drop_caches())
        return io_.refuse(message(text::cannot_drop_caches, {describe(e)}));
    if (options_.sync)
      if (const SystemError e = fsys::can_sync_file_system(where(plan)))
        return io_.refuse(message(text::cannot_sync, {describe(e)}));
    // The results files' places are judged before any work, and the files made there.
    std::optional<ResultsFile> results;
    if (!options_.json.empty()) {
      results.emplace(options_.json, io_.out);
      if (const auto wrong = results->begin(options_, plan, run_place(plan)))
        return io_.refuse(*wrong);
    }
    AppendedFile csv;
    if (!options_.csv.empty())
      if (const auto wrong = csv.open(options_.csv, csv_header)) return io_.refuse(*wrong);
    if (!may_begin(plan, options_.phases.front())) return exit_failure;
    // With the results on standard output, what is said goes to standard error.
    std::ostream& said = results && results->to_standard_output() ? io_.err : io_.out;
    PhaseSummary summary;
    int status = exit_success;
    std::optional<Walked> stopped;
    const char* stopped_format = nullptr;
    Operation stopped_phase = options_.phases.front();
    std::uint32_t iterations_done = 0;
    for (std::uint32_t i = 1; i <= options_.iterations && status == exit_success && !stopped; ++i) {
      std::size_t phases_done = 0;  // whole, this iteration
      for (const Operation phase : options_.phases) {
        const char* format = phase == Operation::make     ? text::interrupted_files
                             : phase == Operation::remove ? text::interrupted_remove
                                                          : text::interrupted_check;
        if (interrupted()) {  // no phase begun after Ctrl-C
          stopped = Walked{};
          stopped_format = format;
          break;
        }
        if (!before_phase(phase, i, results && results->to_standard_output())) {
          if (interrupted()) {  // stopped while the command ran: as before any phase
            stopped = Walked{};
            stopped_format = format;
          } else {
            status = exit_failure;
          }
          break;
        }
        Walked w = walk(plan, phase, size, i);
        const bool failed = w.failures.count != 0 || w.failures.files != 0;
        PhaseRecord r{phase,
                      i,
                      w.start,
                      w.end,
                      w.seconds,
                      w.cut_short           ? PhaseRecord::Status::interrupted
                      : failed || w.stalled ? PhaseRecord::Status::failed
                                            : PhaseRecord::Status::done,
                      std::move(w.meter),
                      std::nullopt,
                      std::move(w.workers),
                      w.width};
        if (options_.sync) {
          // After the phase, apart from its time: what it left in memory, on the disk.
          const auto t = std::chrono::steady_clock::now();
          if (const SystemError e = fsys::sync_file_system(where(plan))) {
            io_.err << message(text::sync_failed, {describe(e)}) << std::endl;
            status = exit_failure;
          }
          r.sync_seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        }
        said << phase_line(r, options_.iterations) << '\n';
        if (status != exit_success) break;  // the sync failed
        summary.add(r);
        if (results) results->add(r);
        csv.append(csv_rows(r, options_.label));
        if (r.status == PhaseRecord::Status::done) ++phases_done;
        if (w.stalled) {
          status = report_stalled(phase);
          break;
        }
        if (w.stopped || interrupted()) {  // also while the file system was synced after it
          stopped = std::move(w);
          stopped_format = format;
          stopped_phase = phase;
          break;
        }
        if (failed) {
          status = report_failures(w.failures, phase == Operation::make     ? text::not_made_files
                                               : phase == Operation::remove ? text::not_removed
                                               : phase == Operation::rename ? text::not_renamed
                                                                            : text::not_whole);
          break;
        }
      }
      if (phases_done == options_.phases.size()) iterations_done = i;
    }
    // What was measured, also after a failure or Ctrl-C.
    summary.write_table(said, options_.phases, table_title(plan));
    said.flush();
    std::optional<std::string> wrong;
    if (results) {
      RunEnd end{stopped                  ? RunEnd::How::stopped
                 : status != exit_success ? RunEnd::How::failed
                                          : RunEnd::How::done,
                 signal_name(interrupt_signal()), iterations_done};
      wrong = results->finish(summary, options_.phases, end);
    }
    if (picture_ && live_csv_ != nullptr) {
      live_csv_->sample_now();
      if (const auto svg_wrong = write_picture(summary, table_title(plan)); !wrong)
        wrong = svg_wrong;
    }
    if (const auto csv_wrong = csv.close(); !wrong) wrong = csv_wrong;
    if (wrong) {
      io_.err << *wrong << std::endl;
      if (status == exit_success) status = exit_failure;
    }
    io_.check_output();
    if (stopped) return report_interrupted(*stopped, size, stopped_format, stopped_phase);
    return status;
  }

  // What comes before a phase: the user's command, then the kernel's caches dropped. False
  // after a line that says why the run ends here.
  // False when the run must not go on: the command failed, or wtree is being stopped.
  bool before_phase(Operation phase, std::uint32_t iteration, bool results_on_standard_output) {
    if (!options_.before_phase.empty()) {
      fsys::CommandOptions how;
      how.output_to_error = results_on_standard_output;  // the results stay as they are
      how.stopping = [] { return interrupt_signal(); };
      const fsys::Ran ran = fsys::run_shell_command(
          options_.before_phase,
          {{"WTREE_PHASE", phase_name(phase)}, {"WTREE_ITERATION", std::to_string(iteration)}},
          how);
      if (ran.forced)
        io_.err << message(text::before_phase_forced, {std::to_string(how.grace_ms / 1000)})
                << std::endl;
      if (interrupted()) return false;
      if (ran.error) {
        io_.err << message(text::before_phase_not_started, {describe(ran.error)}) << std::endl;
        return false;
      }
      if (ran.status != 0) {
        io_.err << message(text::before_phase_failed, {phase_name(phase), std::to_string(iteration),
                                                       std::to_string(ran.status)})
                << std::endl;
        return false;
      }
    }
    if (options_.drop_caches) {
      if (const SystemError e = fsys::drop_caches()) {
        io_.err << message(text::drop_caches_failed, {describe(e)}) << std::endl;
        return false;
      }
    }
    return true;
  }

  // The nearest directory of the tree, or above it, that exists: where its file system is
  // asked about.
  static std::string where(const Plan& plan) {
    const std::string top = top_of(plan);
    if (fsys::presence(top) == fsys::Presence::present) return top;
    const auto ends = fsys::directory_ends(top);
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
      const std::string up = top.substr(0, *it);
      if (fsys::presence(up) == fsys::Presence::present) return up;
    }
    return ".";
  }

  // The picture of the run, put in its place whole: nothing, or the line that says why not.
  std::optional<std::string> write_picture(const PhaseSummary& summary, const std::string& title) {
    std::string command;
    for (const std::string& word : options_.command)
      (command += command.empty() ? "" : " ") += word;
    const std::string svg = picture_->svg(title, command, summary, options_.phases);
    SystemError e = fsys::write_replacement(svg_file_, svg);
    if (!e)
      e = fsys::commit_replacement(svg_file_, options_.svg);
    else
      fsys::abandon_replacement(svg_file_);
    if (!e) return std::nullopt;
    return message(text::cannot_write_json,
                   {shown_path(options_.svg, fsys::text_encoding()), describe(e)});
  }

  // The table's title: the label, the tree, the phases and the iterations.
  std::string table_title(const Plan& plan) const {
    std::string phases;
    for (const Operation p : options_.phases)
      (phases += phases.empty() ? "" : ",") += phase_name(p);
    return message(
        options_.label.empty() ? text::table_title : text::table_title_label,
        {std::to_string(plan.levels), std::to_string(plan.children), phases,
         std::to_string(options_.iterations), shown_start(options_.label, fsys::text_encoding())});
  }

  // Where the run happens, for the results file: the file system of the tree, or of the nearest
  // directory above it that exists.
  RunPlace run_place(const Plan& plan) const {
    RunPlace place{
        options_.system_name, options_.host_name, std::thread::hardware_concurrency(), "", 0,
        options_.ranks};
    std::string where = top_of(plan);
    std::optional<fsys::FileSystemKind> kind = fsys::file_system_kind(where);
    const auto ends = fsys::directory_ends(where);
    for (auto it = ends.rbegin(); !kind && it != ends.rend(); ++it)
      kind = fsys::file_system_kind(std::string_view(where).substr(0, *it));
    if (!kind) kind = fsys::file_system_kind(".");
    if (kind) {
      place.file_system = kind->name;
      place.block_size = kind->block_size;
    }
    return place;
  }

  // --dry-run: the plan on standard output, then whether it fits; the reason it does not on
  // standard error, as when it is made.
  const Options& options_;
  Streams io_;
  const WalkTree& walk_;
  const BeforeWork& before_work_;
  LiveCounts* live_ = nullptr;  // --live-csv: where walks count as they go
  LiveCsv* live_csv_ = nullptr;
  std::optional<StallWatch> stall_;  // the walks' watch, from the first walk on
  std::optional<Picture> picture_;   // --svg: what the picture is drawn from
  fsys::Replacement svg_file_;
};

}  // namespace

int run_wtree(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
              const WalkTree& walk, const BeforeWork& before_work) {
  return Run(options, in, out, err, walk, before_work).run();
}

int dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  return run_wtree(Options{}, in, out, err);
}
