#include "run.h"

#include <chrono>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "base/internal/saturating.h"
#include "base/internal/spawn.h"
#include "base/internal/system_facts.h"
#include "base/message.h"
#include "command_line.h"
#include "console/console.h"
#include "dialogue.h"
#include "live.h"
#include "outputs.h"
#include "phases.h"
#include "progress.h"
#include "refusals.h"
#include "result_places.h"
#include "shown.h"
#include "stall.h"
#include "tree/fit.h"
#include "tree/jobs.h"
#include "wtree_texts.h"

namespace {

// What one walk of the tree did, and how long it took.
struct Walked {
  Report report;
  double seconds = 0;
  bool cut_short = false;  // the walk itself was stopped before it had done everything
  bool stalled = false;    // stopped for making no progress (--stall-abort)
  std::chrono::system_clock::time_point start, end;
  // The run must stop: interrupted, during the walk or after it.
  bool stopped() const { return cut_short || interrupted(); }
};

// How far a run of timed phases got.
struct PhasesRun {
  int status = exit_success;
  std::optional<Walked> stopped;  // by a signal: the walk it stopped (none, between phases)
  Operation stopped_phase = Operation::make;  // the phase it stopped in, or before
  std::uint32_t iterations_done = 0;          // whole
  std::size_t phases_whole = 0;               // done whole, this iteration
  bool going() const { return status == exit_success && !stopped; }
};

// The line after Ctrl-C in a phase of `op`, and the line of its failures.
bool makes(Operation op) {
  return op == Operation::make || op == Operation::mkdir || op == Operation::create;
}
bool removes(Operation op) {
  return op == Operation::remove || op == Operation::unlink || op == Operation::rmdir;
}
const char* interrupted_format(Operation op) {
  return makes(op)     ? text::interrupted_files
         : removes(op) ? text::interrupted_remove
                       : text::interrupted_check;
}
const char* failed_format(Operation op) {
  return makes(op)                 ? text::not_made_files
         : removes(op)             ? text::not_removed
         : op == Operation::rename ? text::not_renamed
                                   : text::not_whole;
}

std::string seconds_text(double seconds) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.3f", seconds);
  return shown;
}

// Why the first failure failed: the system's words, or what is wrong with a file.
std::string why(const Failures& f) {
  switch (f.first_problem.kind) {
    case Problem::not_regular:
      return std::string(text::not_regular);
    case Problem::wrong_size:
      return message(text::wrong_size, {std::to_string(f.first_problem.size),
                                        std::to_string(f.first_problem.wanted)});
    case Problem::wrong_data:
      return message(text::wrong_data, {std::to_string(f.first_problem.offset)});
    case Problem::moved:
      return std::string(text::moved);
    case Problem::by_system:
      break;
  }
  return describe(f.first_error);
}

// The root stays: it may have been there before the tree.
std::string root_kept(const Plan& plan) {
  return message(text::root_left,
                 {shown_path(plan.root.empty() ? "." : plan.root, fsys::text_encoding())});
}

class Run {
 public:
  Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
      const WalkTree& walk, const BeforeWork& before_work)
      : options_(options),
        io_{in, out, err, std::nullopt},
        walk_(walk),
        before_work_(before_work),
        outputs_(options_, io_) {}

  int run() {
    std::optional<Plan> given;
    if (!asking()) {
      given = plan_from_values(io_, options_.values);
      if (!given) return exit_usage;
    }
    int status = dispatch(given);
    if (const auto wrong = outputs_.close()) {
      io_.err << *wrong << std::endl;
      if (status == exit_success) status = exit_failure;
    }
    // Lost output is a failure of the work: the user did not get what the program said.
    if (!io_.out_error || status == exit_interrupted) return status;
    io_.err << message(text::cannot_write_output, {describe(*io_.out_error)}) << std::endl;
    return status == exit_success ? exit_failure : status;
  }

 private:
  bool asking() const { return options_.values.empty(); }

  // Just before the first walk, once every judgement is made: the outputs opened, then the
  // work allowed to begin (asked once). Otherwise the status to end with, having said why.
  std::optional<int> begin_work(const Plan& plan, Operation op) {
    if (const auto wrong = outputs_.open(plan)) return io_.refuse(*wrong);
    if (before_work_ && !before_work_(plan, op)) return exit_failure;
    return std::nullopt;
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
    if (options_.op == Operation::remove)
      return options_.dry_run ? show_removal(*plan, size) : remove(*plan, size);
    const Fit fit = judge(*plan, size);
    if (options_.dry_run) return show_plan(io_, asking(), *plan, size, fit);
    if (fit.refusal) return io_.refuse(refusal_text(*fit.refusal, size));
    if (const auto ended = begin_work(*plan, Operation::make)) return *ended;
    if (asking()) {
      io_.out << text::generating << std::endl;
      io_.check_output();
    }
    return make(*plan, size);
  }

  // After a -v line: the width --jobs auto chose.
  std::string width_note(const Walked& w) const {
    return options_.jobs == auto_jobs && w.report.width != 0
               ? message(text::width_chosen, {std::to_string(w.report.width)})
               : std::string();
  }

  // One walk for `op`; under --phases `iteration` names it on the progress line ("remove 2/3").
  Walked walk(const Plan& plan, Operation op, const TreeSize& size, std::uint32_t iteration = 0) {
    Walked w;
    const auto start = std::chrono::steady_clock::now();
    w.start = std::chrono::system_clock::now();
    catch_interrupts();
    std::string name;
    if (iteration != 0)
      name = std::string(phase_name(op)) + ' ' + std::to_string(iteration) + '/' +
             std::to_string(options_.iterations);
    LiveCounts* live = outputs_.live();
    if (live != nullptr) live->begin(phase_name(op), iteration == 0 ? 1 : iteration);
    // What the walk deals with: without the files, for mkdir and rmdir.
    const auto [walked, as] = walk_of(plan, op);
    const TreeSize part = walked.files == plan.files ? size : measure(walked);
    Progress progress(part.items(), err_is_terminal(), io_.err,
                      part.files != 0 ? text::progress_files.get() : nullptr, name, live);
    TreeSink sink(progress.ticker(), options_.time_calls);
    sink.count_extra(options_.verbose);
    if (!stall_) stall_.emplace(options_.stall, io_.err, 0, options_.host_name);
    stall_->begin(
        name.empty() ? phase_name(op) : name, [&progress] { return progress.done(); },
        [&progress] { progress.stop(); });
    // This process's processor time in the walk (other ranks add theirs to their reports).
    const fsys::Cpu cpu = fsys::process_cpu();
    if (walk_)
      walk_(walked, as, sink, options_.jobs);
    else
      walk_tree_jobs(walked, as, sink, options_.jobs, options_.order);
    const fsys::Cpu now = fsys::process_cpu();
    sink.used_cpu({now.user_ns - cpu.user_ns, now.system_ns - cpu.system_ns});
    w.stalled = stall_->end();
    progress.clear();
    outputs_.walk_ended();
    w.report = sink.report();
    w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    w.cut_short = progress.stopped() && !w.stalled;
    w.end = std::chrono::system_clock::now();
    return w;
  }

  // The line of a walk that did not do everything: `format` with the counts (directories,
  // files), the first and why.
  int report_failures(const Failures& f, const char* format) {
    io_.err << message(format, {std::to_string(f.count), std::to_string(f.files),
                                shown_path(f.first_path, fsys::text_encoding()), why(f)})
            << std::endl;
    return exit_failure;
  }

  // A walk given up on for making no progress: what it did is kept, the run ends with 1.
  int report_stalled(Operation op) {
    io_.err << message(text::stall_stopped, {phase_name(op)}) << std::endl;
    return exit_failure;
  }

  // The line after Ctrl-C: `format` with what of the tree was dealt with (not a file cut short)
  // and the tree's size; `op`: what the walk did. One stopped after it had done everything (the
  // interrupt came after its last look, or while the file system was synced) says so, and not
  // to run again.
  int report_interrupted(const Walked& w, const TreeSize& size, const char* format, Operation op) {
    const std::uint64_t dealt = w.report.tally.dealt_with();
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
    if (w.stopped())
      return report_interrupted(w, size, files ? text::interrupted_files : text::interrupted,
                                Operation::make);
    if (w.report.failures.any())
      return report_failures(w.report.failures, files ? text::not_made_files : text::not_made);
    if (asking()) io_.out << text::generated << std::flush;
    if (options_.verbose) {
      const Tally& t = w.report.tally;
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
    if (const auto ended = begin_work(plan, options_.op)) return *ended;
    const Walked w = walk(plan, options_.op, size);
    if (w.stalled) return report_stalled(options_.op);
    if (w.stopped()) return report_interrupted(w, size, text::interrupted_check, options_.op);
    if (w.report.failures.any()) return report_failures(w.report.failures, text::not_whole);
    if (options_.verbose) {
      const bool verify = options_.op == Operation::verify;
      const Tally& t = w.report.tally;
      io_.out << message(verify ? text::verified : text::checked,
                         {std::to_string(t.found_directories), std::to_string(t.found_files),
                          std::to_string(t.extra), seconds_text(w.seconds),
                          std::to_string(verify ? size.bytes : 0)})
              << std::endl;
      io_.check_output();
    }
    return exit_success;
  }

  // --remove --dry-run: only the names of the plan, the directories below the root and the
  // leaves' files.
  int show_removal(const Plan& plan, const TreeSize& size) {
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

  int remove(const Plan& plan, const TreeSize& size) {
    if (const auto ended = begin_work(plan, Operation::remove)) return *ended;
    const Walked w = walk(plan, Operation::remove, size);
    if (w.stalled) return report_stalled(Operation::remove);
    if (w.stopped())
      return report_interrupted(w, size, text::interrupted_remove, Operation::remove);
    const Failures& f = w.report.failures;
    if (f.any()) report_failures(f, text::not_removed);
    if (options_.verbose) {
      // Removed, not there and left add up to the plan.
      const Tally& t = w.report.tally;
      io_.out << message(
                     text::removed,
                     {std::to_string(t.removed_directories), std::to_string(t.removed_files),
                      std::to_string(t.missing_directories), std::to_string(t.missing_files),
                      seconds_text(w.seconds), std::to_string(f.count), std::to_string(f.files)})
              << ' ' << root_kept(plan) << width_note(w) << std::endl;
      io_.check_output();
    }
    return f.any() ? exit_failure : exit_success;
  }

  // What phases need that can be judged before any work: room for the tree when they make
  // it, and what the cache options ask of the system. The status to refuse with, or nothing.
  std::optional<int> judge_phases(const Plan& plan, const TreeSize& size) {
    if (makes(options_.phases.front())) {
      const Fit fit = judge(plan, size);
      if (fit.refusal) return io_.refuse(refusal_text(*fit.refusal, size));
    }
    if (options_.drop_caches)
      if (const SystemError e = fsys::can_drop_caches())
        return io_.refuse(message(text::cannot_drop_caches, {describe(e)}));
    if (options_.sync)
      if (const SystemError e = fsys::can_sync_file_system(nearest_existing(plan)))
        return io_.refuse(message(text::cannot_sync, {describe(e)}));
    return std::nullopt;
  }

  int run_phases(const Plan& plan, const TreeSize& size) {
    // From the first moment a results file may exist, a signal stops the run at the next step
    // and keeps what was measured, between phases and in --before-phase's command too.
    catch_interrupts();
    if (const auto refused = judge_phases(plan, size)) return *refused;
    if (const auto ended = begin_work(plan, walk_of(plan, options_.phases.front()).op))
      return *ended;
    PhasesRun run;
    for (std::uint32_t i = 1; i <= options_.iterations && run.going(); ++i) {
      run.phases_whole = 0;
      for (const Operation phase : options_.phases)
        if (!phase_step(plan, size, phase, i, run)) break;
      if (run.phases_whole == options_.phases.size()) run.iterations_done = i;
    }
    // What was measured, also after a failure or Ctrl-C.
    const RunEnd end{run.stopped                  ? RunEnd::How::stopped
                     : run.status != exit_success ? RunEnd::How::failed
                                                  : RunEnd::How::done,
                     signal_name(interrupt_signal()), run.iterations_done};
    if (const auto wrong = outputs_.close(end)) {
      io_.err << *wrong << std::endl;
      if (run.status == exit_success) run.status = exit_failure;
    }
    io_.check_output();
    if (run.stopped)
      return report_interrupted(*run.stopped, size, interrupted_format(run.stopped_phase),
                                run.stopped_phase);
    return run.status;
  }

  // One phase of one iteration: the command and cache drop before it, its walk, the sync
  // after it, and its record. True when the run goes on; otherwise `run` says why it ends here.
  bool phase_step(const Plan& plan, const TreeSize& size, Operation phase, std::uint32_t i,
                  PhasesRun& run) {
    const auto stop = [&](Walked w) {
      run.stopped = std::move(w);
      run.stopped_phase = phase;
      return false;
    };
    if (interrupted()) return stop({});  // no phase begun after Ctrl-C
    if (!before_phase(phase, i)) {
      if (interrupted()) return stop({});  // stopped while the command ran: as before any phase
      run.status = exit_failure;
      return false;
    }
    Walked w = walk(plan, phase, size, i);
    const bool failed = w.report.failures.any();
    PhaseRecord r{phase,
                  i,
                  w.start,
                  w.end,
                  w.seconds,
                  w.cut_short           ? PhaseRecord::Status::interrupted
                  : failed || w.stalled ? PhaseRecord::Status::failed
                                        : PhaseRecord::Status::done,
                  w.report,
                  std::nullopt};
    const bool synced = !options_.sync || sync_after(plan, r);
    outputs_.record(r);
    if (!synced) {
      run.status = exit_failure;
      return false;
    }
    if (r.status == PhaseRecord::Status::done) ++run.phases_whole;
    if (w.stalled) {
      run.status = report_stalled(phase);
      return false;
    }
    if (w.stopped()) return stop(std::move(w));  // also while the file system was synced
    if (failed) {
      run.status = report_failures(w.report.failures, failed_format(phase));
      return false;
    }
    return true;
  }

  // --sync: after the phase, apart from its time, what it left in memory put on the disk.
  // False after the line that says it failed.
  bool sync_after(const Plan& plan, PhaseRecord& r) {
    const auto t = std::chrono::steady_clock::now();
    const SystemError e = fsys::sync_file_system(nearest_existing(plan));
    r.sync_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    if (!e) return true;
    io_.err << message(text::sync_failed, {describe(e)}) << std::endl;
    return false;
  }

  // What comes before a phase: the user's command, then the kernel's caches dropped. False
  // when the run must not go on (the command failed, or wtree is being stopped), after a line
  // that says why.
  bool before_phase(Operation phase, std::uint32_t iteration) {
    if (!options_.before_phase.empty() && !run_before_phase(phase, iteration)) return false;
    if (options_.drop_caches) {
      if (const SystemError e = fsys::drop_caches()) {
        io_.err << message(text::drop_caches_failed, {describe(e)}) << std::endl;
        return false;
      }
    }
    return true;
  }

  bool run_before_phase(Operation phase, std::uint32_t iteration) {
    fsys::CommandOptions how;
    how.output_to_error = outputs_.results_on_standard_output();  // the results stay whole
    how.stopping = [] { return interrupt_signal(); };
    const fsys::Ran ran = fsys::run_shell_command(
        options_.before_phase,
        {{"WTREE_PHASE", phase_name(phase)}, {"WTREE_ITERATION", std::to_string(iteration)}}, how);
    if (ran.forced)
      io_.err << message(text::before_phase_forced, {std::to_string(how.grace_ms / 1000)})
              << std::endl;
    if (interrupted()) return false;
    if (ran.error) {
      io_.err << message(text::before_phase_not_started, {describe(ran.error)}) << std::endl;
      return false;
    }
    if (ran.status != 0) {
      io_.err << message(text::before_phase_failed,
                         {phase_name(phase), std::to_string(iteration), std::to_string(ran.status)})
              << std::endl;
      return false;
    }
    return true;
  }

  const Options& options_;
  Streams io_;
  const WalkTree& walk_;
  const BeforeWork& before_work_;
  Outputs outputs_;
  std::optional<StallWatch> stall_;  // the walks' watch, from the first walk on
};

}  // namespace

int run_wtree(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
              const WalkTree& walk, const BeforeWork& before_work) {
  return Run(options, in, out, err, walk, before_work).run();
}

int dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  return run_wtree(Options{}, in, out, err);
}
