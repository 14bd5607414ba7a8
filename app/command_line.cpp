#include "command_line.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "answers.h"
#include "base/internal/system_facts.h"
#include "base/message.h"
#include "base/system_error.h"
#include "exit_status.h"
#include "phases.h"
#include "result_places.h"
#include "shown.h"
#include "wtree_texts.h"

// Strips a unit suffix, reads the digits, then shifts: "4k" gives 4 << 10 = 4096. A suffix alone,
// as in "k", leaves no digits and is refused like an empty text.
std::optional<std::uint64_t> parse_size(std::string_view text, bool* out_of_range) {
  if (out_of_range != nullptr) *out_of_range = false;
  unsigned shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift != 0) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool too_big = false;
  // The loop goes on after an overflow, so that a later non-digit still makes the text malformed
  // rather than out of range. `value` may have wrapped by then, but `too_big` stays set and keeps
  // it from being used.
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap unnoticed: value * 10 +
    // digit fits exactly when value is at most (max - digit) / 10.
    if (value > (max - digit) / 10) too_big = true;
    value = value * 10 + digit;
  }
  // The shift must not push bits out at the top. With 'g' the largest count is max >> 30 =
  // 17179869183; one more would be 2^64.
  if (!too_big && value > (max >> shift)) too_big = true;
  if (too_big) {
    if (out_of_range != nullptr) *out_of_range = true;
    return std::nullopt;
  }
  return value << shift;
}

std::optional<std::uint32_t> parse_jobs(std::string_view text) {
  if (text == "auto") return auto_jobs;
  // Three characters at most keep `n` below 1000, so it cannot overflow; leading zeros count, so
  // "007" is 7 but "0007" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n < 1 || n > max_jobs) return std::nullopt;
  return n;
}

namespace {

// The options, by the ids below. A switch takes no value, so "--dry-run=0" is refused rather
// than read as a yes. Conventions as getopt_long's: "--name VALUE" or "--name=VALUE", "-j VALUE"
// or "-jVALUE", switches clustered ("-nv"), "--" ending the options; a word starting with '-'
// and a digit is a value (a negative count), never an option.
enum Id {
  help,
  version,
  files,
  file_size,
  sparse,
  jobs,
  dry_run,
  verbose,
  check_tree,
  verify_tree,
  remove_tree,
  phases,
  iterations,
  json,
  csv,
  label,
  order,
  seed,
  sync_after,
  drop_caches_before,
  before_phase,
  live_csv,
  svg,
  live_interval,
  rank_shift,
  no_latency,
  stall_after,
  stall_abort,
  id_count
};
const std::array<OptionRow, id_count> option_table = {{
    {'h', "help", nullptr, text::help_help},
    {0, "version", nullptr, text::version_help},
    {0, "files", "N", text::files_help},
    {0, "file-size", "SIZE", text::file_size_help},
    {0, "sparse", nullptr, text::sparse_help},
    {'j', "jobs", "N", text::jobs_help},
    {'n', "dry-run", nullptr, text::dry_run_help},
    {'v', "verbose", nullptr, text::verbose_help},
    {0, "check", nullptr, text::check_help},
    {0, "verify", nullptr, text::verify_help},
    {0, "remove", nullptr, text::remove_help},
    {0, "phases", "LIST", text::phases_help},
    {0, "iterations", "N", text::iterations_help},
    {0, "json", "FILE", text::json_help},
    {0, "csv", "FILE", text::csv_help},
    {0, "label", "TEXT", text::label_help},
    {0, "order", "ORDER", text::order_help},
    {0, "seed", "N", text::seed_help},
    {0, "sync", nullptr, text::sync_help},
    {0, "drop-caches", nullptr, text::drop_caches_help},
    {0, "before-phase", "CMD", text::before_phase_help},
    {0, "live-csv", "FILE", text::live_csv_help},
    {0, "svg", "FILE", text::svg_help},
    {0, "live-interval", "MS", text::live_interval_help},
    {0, "rank-shift", "N", text::rank_shift_help},
    {0, "no-latency", nullptr, text::no_latency_help},
    {0, "stall-after", "SEC", text::stall_after_help},
    {0, "stall-abort", nullptr, text::stall_abort_help},
}};

const ValueRow value_table[] = {
    {"LEVELS", text::levels_help},
    {"CHILDREN", text::children_help},
    {"ROOT", text::root_help},
};

// A phase's name on the command line.
std::optional<Operation> phase_named(std::string_view name) {
  for (std::size_t k = 0; k < operations; ++k)
    if (name == phase_name(static_cast<Operation>(k))) return static_cast<Operation>(k);
  return std::nullopt;
}

// The places a phase takes in a run's order, first and last, in Operation's order: make takes
// mkdir's and create's, verify check's and read's, remove unlink's and rmdir's.
constexpr std::pair<int, int> phase_places[operations] = {{0, 1} /* make */,
                                                          {4, 4} /* check */,
                                                          {4, 5} /* verify */,
                                                          {6, 7} /* remove */,
                                                          {2, 2} /* stat */,
                                                          {3, 3} /* rename */,
                                                          {0, 0} /* mkdir */,
                                                          {1, 1} /* create */,
                                                          {5, 5} /* read */,
                                                          {6, 6} /* unlink */,
                                                          {7, 7} /* rmdir */};

// "make,stat,rename,check,remove" or "mkdir,create,stat,read,unlink,rmdir": any of them, each
// once, in the order of their places.
std::optional<std::vector<Operation>> parse_phases(std::string_view text) {
  std::vector<Operation> list;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const auto op = phase_named(text.substr(at, comma - at));
    const auto place = [](Operation o) { return phase_places[static_cast<std::size_t>(o)]; };
    if (!op || (!list.empty() && place(*op).first <= place(list.back()).second))
      return std::nullopt;
    list.push_back(*op);
    at = comma + 1;
  }
  return list;
}

std::string long_form(Id id) { return std::string("--") + option_table[id].long_name; }

// What the words of a command line say, before their values are judged.
struct Words {
  // The braces start each flag at false; `take` reads a flag to detect a repeated option before
  // setting it.
  std::array<bool, id_count> given{};
  std::array<std::string, id_count> values;
  std::vector<std::string> positionals;
};

std::string shown(std::string_view s) { return shown_start(s, fsys::text_encoding()); }

// A usage error that the help answers, pointing to it.
std::string helped(const std::string& line, std::string_view program) {
  return line + message(text::see_help, {std::string(program)});
}

class Reader {
 public:
  Reader(int argc, const char* const* argv, std::string_view program)
      : argc_(argc), argv_(argv), program_(program) {}

  // The words, or the line that says what is wrong with them.
  std::optional<std::string> read(Words& w) {
    bool options_end = false;
    for (i_ = 1; i_ < argc_; ++i_) {
      const std::string_view word = argv_[i_];
      if (options_end || !is_option(word)) {
        w.positionals.emplace_back(word);
      } else if (word == "--") {
        // This test must come before the one for a "--" prefix, or long_option would look up an
        // empty name and refuse the word.
        options_end = true;
      } else if (word.starts_with("--")) {
        if (auto wrong = long_option(word, w)) return wrong;
      } else if (auto wrong = short_options(word, w)) {
        return wrong;
      }
    }
    return std::nullopt;
  }

 private:
  static bool is_option(std::string_view word) {
    // A lone "-" is too short to be an option and so becomes a positional, as does "-5".
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
  }

  std::optional<std::string> long_option(std::string_view word, Words& w) {
    const std::size_t eq = word.find('=');
    const std::string_view name = word.substr(2, eq == std::string_view::npos ? eq : eq - 2);
    for (std::size_t id = 0; id < id_count; ++id)
      if (name == option_table[id].long_name) {
        std::optional<std::string_view> value;
        if (eq != std::string_view::npos) value = word.substr(eq + 1);
        return take(static_cast<Id>(id), value, w);
      }
    return helped(message(text::unexpected_argument, {shown(word.substr(0, eq))}), program_);
  }

  std::optional<std::string> short_options(std::string_view word, Words& w) {
    for (std::size_t k = 1; k < word.size(); ++k) {
      std::size_t id = 0;
      while (id < id_count && option_table[id].short_name != word[k]) ++id;
      if (id == id_count)
        return helped(message(text::unexpected_argument, {shown(std::string("-") + word[k])}),
                      program_);
      if (option_table[id].value_name == nullptr) {
        if (k + 1 < word.size() && word[k + 1] == '=')  // "-n=0": a value all the same
          return take(static_cast<Id>(id), word.substr(k + 2), w);
        w.given[id] = true;
        continue;
      }
      // The rest of the word is the value; none left: the next word.
      const std::string_view rest = word.substr(k + 1);
      return take(static_cast<Id>(id), rest.empty() ? std::nullopt : std::optional(rest), w);
    }
    return std::nullopt;
  }

  // Option `id`, with the value given after '=' or glued to it, if any.
  std::optional<std::string> take(Id id, std::optional<std::string_view> value, Words& w) {
    const OptionRow& s = option_table[id];
    if (s.value_name == nullptr) {
      if (value)
        return helped(message(text::option_takes_no_value, {long_form(id), shown(*value)}),
                      program_);
      w.given[id] = true;
      return std::nullopt;
    }
    if (!value) {
      if (i_ + 1 < argc_) value = argv_[++i_];
    }
    if (!value || value->empty())
      return helped(message(text::option_missing_value, {long_form(id)}), program_);
    if (w.given[id]) return helped(message(text::option_repeated, {long_form(id)}), program_);
    w.given[id] = true;
    w.values[id] = *value;
    return std::nullopt;
  }

  int argc_;
  const char* const* argv_;
  std::string_view program_;  // whose help the line points to
  int i_ = 0;
};

CommandLine usage_error(std::ostream& err, const std::string& line) {
  err << line << std::endl;
  return {std::nullopt, exit_usage};
}

// --help: the usage, the arguments and options in two columns (the first is ASCII, so padding
// lines it up in either encoding), then the dialogue, the statuses and examples; wtree-mpi's
// its own head, statuses and examples, as its manual page has them.
void write_help(std::ostream& out, std::string_view program) {
  const bool mpi = program == "wtree-mpi";
  const auto row = [&out](std::string left, const char* what) {
    constexpr std::size_t column = 22;
    left.insert(0, "  ");
    left.resize(std::max(column, left.size() + 2), ' ');
    out << left << what << '\n';
  };
  out << (mpi ? message(text::mpi_help_head, {text::mpi_summary.get()})
              : std::string(text::description))
      << "\n\n"
      << message(text::help_usage, {message(text::usage_line, {program})}) << "\n\n";
  out << text::help_arguments << '\n';
  for (const ValueRow& v : value_rows()) row(v.name, v.help);
  out << '\n' << text::help_options << '\n';
  for (std::size_t id = 0; id < id_count; ++id) {
    const OptionRow& s = option_table[id];
    std::string left;
    if (s.short_name != 0) (left += '-') += s.short_name, left += ", ";
    left += long_form(static_cast<Id>(id));
    if (s.value_name != nullptr) (left += ' ') += s.value_name;
    row(left, s.help);
  }
  out << '\n';
  if (!mpi) out << text::help_dialogue << '\n';
  out << text::help_statuses;
  if (mpi) out << text::mpi_statuses;
  out << text::statuses;
  if (!mpi) out << text::interrupt_note;  // under mpirun, Ctrl-C ends every rank at once
  out << '\n'
      << text::jobs_note << '\n'
      << text::language_note << '\n'
      << text::help_examples << (mpi ? text::mpi_examples : text::examples);
}

// An answer written to standard output: 0, or 1 after a line that says why it did not arrive.
int answered(std::ostream& out, std::ostream& err) {
  // Buffered output may fail only when it is written, so the stream is flushed before its state is
  // tested.
  out.flush();
  if (out) return exit_success;
  err << message(text::cannot_write_output, {describe(SystemError::last())}) << std::endl;
  return exit_failure;
}

}  // namespace

std::span<const OptionRow> option_rows() { return option_table; }
std::span<const ValueRow> value_rows() { return value_table; }

namespace {

// Which options go together, before their values are read: the line that says what is wrong
// (the help says what goes with what).
std::optional<std::string> combination_error(const Words& w) {
  const std::size_t given = w.positionals.size();
  if (given > 3) return message(text::unexpected_argument, {shown(w.positionals[3])});
  if (given != 0 && given != 3)
    return message(text::positionals_incomplete, {std::to_string(given)});
  // One operation at a time; several, as timed phases.
  const int operations =
      w.given[check_tree] + w.given[verify_tree] + w.given[remove_tree] + w.given[phases];
  if (operations > 1) return std::string(text::one_operation);
  for (const Id needs_phases :
       {iterations, json, csv, svg, label, order, sync_after, drop_caches_before, before_phase})
    if (w.given[needs_phases] && !w.given[phases])
      return message(text::needs_phases, {long_form(needs_phases)});
  if (operations != 0 && given == 0) return std::string(text::operation_needs_values);
  if (w.given[dry_run] && (w.given[check_tree] || w.given[verify_tree] || w.given[phases]))
    return std::string(text::dry_run_alone);
  if (w.given[seed] && !w.given[order]) return message(text::needs_order, {long_form(seed)});
  if (w.given[live_interval] && !w.given[live_csv] && !w.given[svg])
    return message(text::needs_live_csv, {long_form(live_interval)});
  if (given == 0 && (w.given[live_csv] || w.given[no_latency]))
    return std::string(text::operation_needs_values);
  return std::nullopt;
}

// An option's value read into the options, or the line that says what is wrong with it.
using ValueReader = std::optional<std::string> (*)(std::string_view value, Options& o);
std::optional<std::string> read_phases(std::string_view value, Options& o) {
  const auto list = parse_phases(value);
  if (!list) return message(text::phases_invalid, {shown(value)});
  o.phases = *list;
  return std::nullopt;
}
std::optional<std::string> read_iterations(std::string_view value, Options& o) {
  const IntAnswer a = parse_count(value, false);
  if (a.error != AnswerError::none || a.value < 1 ||
      static_cast<std::uint32_t>(a.value) > max_iterations)
    return message(text::iterations_invalid, {shown(value)});
  o.iterations = static_cast<std::uint32_t>(a.value);
  return std::nullopt;
}
// A value taken as it stands (a file's name, a label) into `member`.
template <std::string Options::*member>
std::optional<std::string> read_text(std::string_view value, Options& o) {
  o.*member = value;
  return std::nullopt;
}
std::optional<std::string> read_order(std::string_view value, Options& o) {
  if (value != "depth" && value != "random") return message(text::order_invalid, {shown(value)});
  o.order.random = value == "random";
  return std::nullopt;
}
std::optional<std::string> read_seed(std::string_view value, Options& o) {
  const auto n = parse_size(value);
  if (!n || value.back() < '0' || value.back() > '9')
    return message(text::seed_invalid, {shown(value)});
  o.order.seed = *n;
  return std::nullopt;
}
std::optional<std::string> read_live_interval(std::string_view value, Options& o) {
  const IntAnswer a = parse_count(value, false);
  if (a.error != AnswerError::none || static_cast<std::uint32_t>(a.value) < min_live_interval_ms ||
      static_cast<std::uint32_t>(a.value) > max_live_interval_ms)
    return message(text::live_interval_invalid, {shown(value)});
  o.live_interval_ms = static_cast<std::uint32_t>(a.value);
  return std::nullopt;
}
std::optional<std::string> read_stall_after(std::string_view value, Options& o) {
  const IntAnswer a = parse_count(value, false);
  if (a.error != AnswerError::none || static_cast<std::uint32_t>(a.value) > max_stall_after_s)
    return message(text::stall_after_invalid, {shown(value)});
  o.stall.after_s = static_cast<std::uint32_t>(a.value);
  return std::nullopt;
}
std::optional<std::string> read_rank_shift(std::string_view value, Options& o) {
  const IntAnswer a = parse_count(value, false);
  if (a.error != AnswerError::none) return message(text::rank_shift_invalid, {shown(value)});
  o.rank_shift = static_cast<std::uint32_t>(a.value);
  return std::nullopt;
}
std::optional<std::string> read_files(std::string_view value, Options& o) {
  const IntAnswer a = parse_count(value, false);
  if (a.error != AnswerError::none) return answer_error_text(text::files_name, a.error, value);
  o.files = a.value;
  return std::nullopt;
}
std::optional<std::string> read_file_size(std::string_view value, Options& o) {
  bool too_big = false;
  const auto size = parse_size(value, &too_big);
  if (!size)
    return message(too_big ? text::file_size_out_of_range : text::file_size_invalid,
                   {shown(value)});
  o.file_size = *size;
  return std::nullopt;
}
std::optional<std::string> read_jobs(std::string_view value, Options& o) {
  const auto n = parse_jobs(value);
  if (!n) return message(text::jobs_invalid, {shown(value)});
  o.jobs = *n;
  return std::nullopt;
}
// In the order their errors are looked for.
const std::pair<Id, ValueReader> value_readers[] = {
    {phases, read_phases},
    {iterations, read_iterations},
    {json, read_text<&Options::json>},
    {order, read_order},
    {seed, read_seed},
    {csv, read_text<&Options::csv>},
    {label, read_text<&Options::label>},
    {live_csv, read_text<&Options::live_csv>},
    {svg, read_text<&Options::svg>},
    {live_interval, read_live_interval},
    {rank_shift, read_rank_shift},
    {stall_after, read_stall_after},
    {files, read_files},
    {file_size, read_file_size},
    {jobs, read_jobs},
};

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err, std::string_view program) {
  Words w;
  if (const auto wrong = Reader(argc, argv, program).read(w)) return usage_error(err, *wrong);
  // Shifting ranks is for the program that has them.
  if (w.given[rank_shift] && program != "wtree-mpi")
    return usage_error(err, helped(message(text::unexpected_argument, {"--rank-shift"}), program));
  if (w.given[help]) {
    write_help(out, program);
    return {std::nullopt, answered(out, err)};
  }
  if (w.given[version]) {
    out << "wtree " WTREE_VERSION "\n";
    return {std::nullopt, answered(out, err)};
  }
  if (const auto wrong = combination_error(w)) return usage_error(err, helped(*wrong, program));

  Options o;
  for (int i = 0; i < argc; ++i) o.command.emplace_back(argv[i]);
  o.values = std::move(w.positionals);
  if (w.given[check_tree]) o.op = Operation::check;
  if (w.given[verify_tree]) o.op = Operation::verify;
  if (w.given[remove_tree]) o.op = Operation::remove;
  o.sparse = w.given[sparse];
  o.dry_run = w.given[dry_run];
  o.verbose = w.given[verbose];
  o.time_calls = !w.given[no_latency];
  o.sync = w.given[sync_after];
  o.drop_caches = w.given[drop_caches_before];
  o.before_phase = w.values[before_phase];
  o.stall.abort = w.given[stall_abort];
  for (const auto& [id, read] : value_readers)
    if (w.given[id])
      if (const auto wrong = read(w.values[id], o)) return usage_error(err, *wrong);
  if (o.stall.abort && o.stall.after_s == 0)
    return usage_error(err, helped(text::stall_abort_unwatched.get(), program));
  // What a file is like, without files, would do nothing.
  for (const Id needs_files : {file_size, sparse})
    if (w.given[needs_files] && !w.given[files])
      return usage_error(err,
                         helped(message(text::needs_files, {long_form(needs_files)}), program));
  if (const char* env = std::getenv("WTREE_JOBS"); !w.given[jobs] && env != nullptr && *env) {
    // The dialogue has no question for it: a variable reaches it from a script or a shortcut.
    const auto n = parse_jobs(env);
    if (!n) return usage_error(err, message(text::jobs_env_invalid, {shown(env)}));
    o.jobs = *n;
  }
  // Two results options on one file: one's contents would be lost.
  const std::string here = fsys::working_directory();
  const bool fold = fsys::text_encoding() == fsys::Encoding::gbk;  // Windows ignores case
  const Id outputs[] = {json, csv, live_csv, svg};
  for (std::size_t i = 0; i < std::size(outputs); ++i)
    for (std::size_t k = i + 1; k < std::size(outputs); ++k) {
      const std::string &a = w.values[outputs[i]], &b = w.values[outputs[k]];
      if (!w.given[outputs[i]] || !w.given[outputs[k]]) continue;
      if (a == b || (a != "-" && b != "-" && place_of(a, here, fold) == place_of(b, here, fold)))
        return usage_error(err,
                           helped(message(text::same_results_file,
                                          {long_form(outputs[i]), long_form(outputs[k]), shown(b)}),
                                  program));
    }
  return {o, exit_success};
}
