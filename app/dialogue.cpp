#include "dialogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "answers.h"
#include "base/internal/paths.h"
#include "base/internal/saturating.h"
#include "base/message.h"
#include "command_line.h"
#include "console/console.h"
#include "phases.h"
#include "progress.h"
#include "refusals.h"
#include "shown.h"
#include "texts.h"
#include "tree/fit.h"
#include "tree/walk.h"

namespace {

class Wtree {
 public:
  Wtree(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
        const MakeTree& make)
      : options_(options), in_(in), out_(out), err_(err), make_(make) {}

  int run() {
    const int status = converse();
    // Lost output is a failure of the work: the user did not get what the program said.
    if (!out_error_ || status == exit_interrupted) return status;
    err_ << message(text::cannot_write_output, {describe(*out_error_)}) << std::endl;
    return status == exit_success ? exit_failure : status;
  }

 private:
  bool asking() const { return options_.values.empty(); }

  int converse() {
    std::optional<Plan> plan = asking() ? ask_plan() : plan_from_values();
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
    if (options_.dry_run) return show_plan(*plan, size, fit);
    if (fit.refusal) return refuse(refusal_text(*fit.refusal, size));

    if (asking()) {
      out_ << text::generating << std::endl;
      check_output();
    }
    return generate(*plan, size);
  }

  // What one walk of the tree did, and how long it took.
  struct Walked {
    Failures failures;
    Tally tally;
    double seconds = 0;
    bool stopped = false;
  };

  Walked walk(const Plan& plan, Operation op, const TreeSize& size) {
    const auto start = std::chrono::steady_clock::now();
    catch_interrupts();
    const std::uint64_t total = size.items();
    Progress progress(total, total > Progress::worth_showing && err_is_terminal(), err_,
                      size.files != 0 ? text::progress_files : nullptr);
    TreeSink sink(progress.ticker());
    if (make_)
      make_(plan, op, sink, options_.jobs);
    else
      walk_tree_jobs(plan, op, sink, options_.jobs);
    progress.clear();
    // An interrupt that came after the walk's last look stops the run all the same.
    return {sink.failures(), sink.tally(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            progress.stopped() || interrupted()};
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
        return message(text::wrong_size,
                       {std::to_string(f.first_problem.a), std::to_string(f.first_problem.b)});
      case Problem::wrong_data:
        return message(text::wrong_data, {std::to_string(f.first_problem.a)});
      case Problem::moved:
        return text::moved;
      case Problem::by_system:
        break;
    }
    return describe(f.first_error);
  }

  // The line of a walk that did not do everything: `format` with the counts, the first and why.
  int report_failures(const Failures& f, const char* format) {
    err_ << message(format, {std::to_string(f.count), std::to_string(f.files),
                             shown_path(f.first_path, fsys::text_encoding()), why(f)})
         << std::endl;
    return exit_failure;
  }

  int report_interrupted(const Walked& w, const TreeSize& size, const char* format) {
    const std::uint64_t dealt = w.tally.made_directories + w.tally.made_files +
                                w.tally.found_directories + w.tally.found_files;
    err_ << message(format, {std::to_string(dealt), count_text(size.items(), size.saturated)})
         << std::endl;
    return exit_interrupted;
  }

  int check(const Plan& plan, const TreeSize& size) {
    const Walked w = walk(plan, options_.op, size);
    if (w.stopped) return report_interrupted(w, size, text::interrupted_check);
    if (w.failures.count != 0 || w.failures.files != 0)
      return report_failures(w.failures, text::not_whole);
    if (options_.verbose) {
      const bool verify = options_.op == Operation::verify;
      out_ << message(verify ? text::verified : text::checked,
                      {std::to_string(w.tally.found_directories),
                       std::to_string(w.tally.found_files), std::to_string(w.tally.extra),
                       seconds_text(w.seconds), std::to_string(verify ? size.bytes : 0)})
           << std::endl;
      check_output();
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
      out_ << message(text::plan_directories, {count_text(size.directories, size.saturated)})
           << '\n';
      if (size.files != 0)
        out_ << message(text::plan_files,
                        {count_text(size.files, size.saturated), std::to_string(plan.file_size)})
             << '\n';
      out_ << message(text::would_remove, {count_text(directories, size.saturated),
                                           count_text(size.files, size.saturated)})
           << '\n'
           << root_kept(plan) << std::endl;
      check_output();
      return exit_success;
    }
    const Walked w = walk(plan, Operation::remove, size);
    if (w.stopped) return report_interrupted(w, size, text::interrupted_remove);
    const bool left = w.failures.count != 0 || w.failures.files != 0;
    if (left) report_failures(w.failures, text::not_removed);
    if (options_.verbose) {
      // Removed, not there and left add up to the plan.
      out_ << message(text::removed,
                      {std::to_string(w.tally.made_directories), std::to_string(w.tally.made_files),
                       std::to_string(w.tally.found_directories),
                       std::to_string(w.tally.found_files), seconds_text(w.seconds),
                       std::to_string(w.failures.count), std::to_string(w.failures.files)})
           << ' ' << root_kept(plan) << std::endl;
      check_output();
    }
    return left ? exit_failure : exit_success;
  }

  int run_phases(const Plan& plan, const TreeSize& size) {
    if (options_.phases.front() == Operation::make) {
      const Fit fit = judge(plan, size);
      if (fit.refusal) return refuse(refusal_text(*fit.refusal, size));
    }
    // The results file's place is judged before any work, and the file made there.
    std::optional<ResultsFile> results;
    if (!options_.json.empty()) {
      results.emplace(options_.json, out_);
      if (const auto wrong = results->begin(options_, plan, run_place(plan))) return refuse(*wrong);
    }
    PhaseTable table;
    int status = exit_success;
    std::optional<Walked> stopped;
    const char* stopped_format = nullptr;
    for (std::uint32_t i = 1; i <= options_.iterations && status == exit_success && !stopped; ++i) {
      for (const Operation phase : options_.phases) {
        const char* format = phase == Operation::make     ? text::interrupted_files
                             : phase == Operation::remove ? text::interrupted_remove
                                                          : text::interrupted_check;
        if (interrupted()) {  // no phase begun after Ctrl-C
          stopped = Walked{};
          stopped_format = format;
          break;
        }
        const Walked w = walk(plan, phase, size);
        const bool failed = w.failures.count != 0 || w.failures.files != 0;
        const bool moves_data =
            !plan.sparse && (phase == Operation::make || phase == Operation::verify);
        const PhaseRecord r{phase,
                            i,
                            size.items(),
                            moves_data ? size.bytes : 0,
                            w.seconds,
                            add_sat(w.failures.count, w.failures.files),
                            w.stopped ? PhaseRecord::Status::interrupted
                            : failed  ? PhaseRecord::Status::failed
                                      : PhaseRecord::Status::done};
        table.add(r);
        if (results) results->add(r);
        if (w.stopped) {
          stopped = w;
          stopped_format = format;
          break;
        }
        if (failed) {
          status = report_failures(w.failures, phase == Operation::make     ? text::not_made_files
                                               : phase == Operation::remove ? text::not_removed
                                                                            : text::not_whole);
          break;
        }
      }
    }
    // What was measured, also after a failure or Ctrl-C; with the results on standard output,
    // the table goes to standard error.
    std::ostream& table_out = results && results->to_standard_output() ? err_ : out_;
    table.write(table_out, options_.phases);
    table_out.flush();
    if (results) {
      if (const auto wrong = results->finish()) {
        err_ << *wrong << std::endl;
        if (status == exit_success) status = exit_failure;
      }
    }
    check_output();
    if (stopped) return report_interrupted(*stopped, size, stopped_format);
    return status;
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

  std::optional<Plan> ask_plan() {
    if (options_.console_effects) {
      biaoti(50, 25, text::title);
      de(15);
    }

    ask(text::ask_levels);
    const auto levels = count(text::levels_name, read_word(in_), false);
    if (!levels) return std::nullopt;

    ask(text::ask_children);
    const auto children = count(text::children_name, read_word(in_), true);
    if (!children) return std::nullopt;
    n1 = *children;

    ask(text::ask_root);
    auto root = read_line(in_);
    if (!root) {
      refuse(answer_error_text(text::root_name, AnswerError::missing, ""));
      return std::nullopt;
    }
    return Plan{*levels, *children, std::move(*root)};
  }

  // The same values from the command line, by the same rules; the root without the blanks
  // around it, as a typed one.
  std::optional<Plan> plan_from_values() {
    const std::vector<std::string>& v = options_.values;
    const auto levels = count(text::levels_name, v[0], false);
    if (!levels) return std::nullopt;
    const auto children = count(text::children_name, v[1], true);
    if (!children) return std::nullopt;
    const std::string_view root = without_blanks(v[2]);
    if (root.empty()) {
      refuse(text::root_empty);
      return std::nullopt;
    }
    n1 = *children;
    return Plan{*levels, *children, std::string(root)};
  }

  void ask(const char* question) {
    out_ << question << '\n' << text::prompt << std::flush;
    check_output();
  }

  // Keeps the system's reason for the first write to standard output that failed; the stream
  // fails from then on, so this is the only moment to take it.
  void check_output() {
    if (!out_ && !out_error_) out_error_ = SystemError::last();
  }

  int refuse(const std::string& line) {
    err_ << line << std::endl;
    return exit_usage;
  }

  // The count in `word` (nothing: none was given), or nothing after saying on `err` what is
  // wrong with it. `allow_negative` is false for the level count.
  std::optional<std::int32_t> count(const char* name, const std::optional<std::string>& word,
                                    bool allow_negative) {
    const IntAnswer a =
        word ? parse_count(*word, allow_negative) : IntAnswer{0, AnswerError::missing};
    if (a.error != AnswerError::none) {
      refuse(answer_error_text(name, a.error, word.value_or("")));
      return std::nullopt;
    }
    return a.value;
  }

  // --dry-run: the plan on standard output, then whether it fits; the reason it does not on
  // standard error, as when it is made.
  int show_plan(const Plan& plan, const TreeSize& size, const Fit& fit) {
    if (asking()) out_ << '\n';  // after the last prompt
    out_ << message(text::plan_directories, {count_text(size.directories, size.saturated)}) << '\n';
    if (size.files != 0) {
      out_ << message(plan.sparse ? text::plan_files_sparse : text::plan_files,
                      {count_text(size.files, size.saturated), std::to_string(plan.file_size)})
           << '\n'
           << message(text::plan_data, {count_text(size.bytes, true)}) << '\n';
    }
    if (size.directories != 0)
      out_ << message(text::plan_deepest, {std::to_string(fit.deepest)}) << '\n';
    if (fit.capacity) {
      if (fit.bytes != 0)
        out_ << message(text::plan_space_needed, {std::to_string(fit.bytes)}) << '\n';
      if (fit.capacity->free_inodes)
        out_ << message(text::plan_free_inodes, {std::to_string(*fit.capacity->free_inodes)})
             << '\n';
      out_ << message(text::plan_free_space, {std::to_string(fit.capacity->free_bytes)}) << '\n';
    }
    // What the system can tell of the place already, for a tree that would otherwise fit.
    std::optional<std::string> why;
    if (fit.refusal)
      why = refusal_text(*fit.refusal, size);
    else if (const auto obstacle = first_obstacle(plan, size))
      why = obstacle_text(*obstacle);
    out_ << (why ? text::plan_refused : text::plan_fits) << std::endl;
    check_output();
    if (why) return refuse(*why);
    return exit_success;
  }

  int generate(const Plan& plan, const TreeSize& size) {
    const bool files = size.files != 0;
    const std::uint64_t total = size.items();
    const Walked w = walk(plan, Operation::make, size);
    const Failures& failures = w.failures;
    const Tally& tally = w.tally;
    if (w.stopped) {
      // What of the tree is there now, made or found; not a file cut short.
      const std::uint64_t there =
          tally.made_directories + tally.made_files + tally.found_directories + tally.found_files;
      err_ << message(files ? text::interrupted_files : text::interrupted,
                      {std::to_string(there), count_text(total, size.saturated)})
           << std::endl;
      return exit_interrupted;
    }
    if (failures.count != 0 || failures.files != 0) {
      const std::string first = shown_path(failures.first_path, fsys::text_encoding());
      const std::string why = describe(failures.first_error);
      err_ << (files ? message(text::not_made_files, {std::to_string(failures.count),
                                                      std::to_string(failures.files), first, why})
                     : message(text::not_made, {std::to_string(failures.count), first, why}))
           << std::endl;
      return exit_failure;
    }
    if (asking()) out_ << text::generated << std::flush;
    if (options_.verbose) {
      const std::string shown = seconds_text(w.seconds);
      const std::uint64_t written = plan.sparse ? 0 : times_sat(tally.made_files, plan.file_size);
      if (asking()) out_ << '\n';
      out_ << message(text::summary,
                      {std::to_string(tally.made_directories), std::to_string(tally.made_files),
                       std::to_string(written), std::to_string(tally.found_directories),
                       std::to_string(tally.found_files), shown})
           << std::endl;
    }
    check_output();
    return exit_success;
  }

  const Options& options_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  const MakeTree& make_;
  std::optional<SystemError> out_error_;
};

}  // namespace

int run_wtree(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
              const MakeTree& make) {
  return Wtree(options, in, out, err, make).run();
}

int dialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  return run_wtree(Options{}, in, out, err);
}
