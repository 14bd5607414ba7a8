// Every text the program shows, defined in wtree_texts.cpp. The source is UTF-8; the Windows
// build compiles wtree_texts.cpp alone with -fexec-charset=GBK, so these are GBK bytes there.
// Messages carry %1, %2, ... where message() puts their values.
#pragma once

#include "base/internal/text.h"
#include "wtree_report_texts.h"

namespace text {

// The dialogue.
extern const Text title;
extern const Text ask_levels;
extern const Text ask_children;
extern const Text ask_root;
extern const Text prompt;
extern const Text generating;
extern const Text generated;

// Names of the answers, put into the messages about them.
extern const Text levels_name;
extern const Text children_name;
extern const Text root_name;

// A bad answer: %1 the answer's name, %2 the answer as typed.
extern const Text answer_missing;
extern const Text answer_not_integer;
extern const Text answer_out_of_range;
extern const Text answer_negative;

// A tree that can't fit: %1 characters in the deepest path, %2 the system's limit. %1 directories
// in each of the others, shown as at_least (%1 the largest count) when too many for 64 bits:
// %2 the most the file system can ever hold; %2 free inodes; %2 bytes a directory takes at
// least and %3 free bytes.
extern const Text path_too_long;
extern const Text beyond_file_system;
extern const Text too_many_directories;
extern const Text too_little_space;
extern const Text at_least;
// The same with files: %1 directories, %2 files, %3 the most or the inodes free. Space: %1 bytes
// the tree takes at least, %2 the file system's size or its free bytes.
extern const Text beyond_file_system_files;
extern const Text too_many_items;
extern const Text space_beyond_file_system;
extern const Text too_little_space_files;
// %1 a file's size, %2 the largest file the file system takes.
extern const Text file_too_large;

// A dry run finds that the walk would fail: %1 the path, %2 the system's reason.
extern const Text cannot_make_there;

// Put where an answer or a path shown in a message is cut.
extern const Text ellipsis;

// %1 directories not made, %3 the first of them, %4 the system's reason (%2, the files, is not
// said). With files: %1 directories, %2 files, %3 the first of them, file or directory, %4 the
// reason.
extern const Text not_made;
extern const Text not_made_files;

// The progress line: %1 done, %2 in all, %3 percent; then, once a rate is known, %1
// directories a second and %2 seconds left.
extern const Text progress;
extern const Text progress_files;
extern const Text progress_rate;
// After Ctrl-C: %1 directories (and files) made, %2 in all.
extern const Text interrupted;
extern const Text interrupted_files;

// Standard output could not be written: %1 the system's reason.
extern const Text cannot_write_output;

// The command line (--help, usage errors).
extern const Text description;
// %1 the usage line; the usage line: %1 the program's name.
extern const Text help_usage;
extern const Text usage_line;
extern const Text help_arguments;
extern const Text help_options;
extern const Text levels_help;
extern const Text children_help;
extern const Text root_help;
extern const Text files_help;
extern const Text jobs_help;
extern const Text file_size_help;
extern const Text sparse_help;
extern const Text dry_run_help;
extern const Text verbose_help;
extern const Text help_help;
extern const Text version_help;
// After the options: the dialogue, the exit statuses (a heading, then a status a line, as
// "  0    what"), Ctrl-C, jobs, examples (a heading, then a command a line, as "  wtree ... what").
extern const Text help_dialogue;
extern const Text help_statuses;
extern const Text statuses;
extern const Text interrupt_note;
extern const Text jobs_note;
// How the texts' language is chosen (the help and the manual pages).
extern const Text language_note;
extern const Text help_examples;
extern const Text examples;
// After a usage error that the help answers: %1 the program (wtree, wtree-mpi).
extern const Text see_help;
// %1 the argument.
extern const Text unexpected_argument;
// %1 the option (its long form); %2 the value given to a switch.
extern const Text option_takes_no_value;
extern const Text option_missing_value;
extern const Text option_repeated;
// The root given on the command line is empty (or all blanks).
extern const Text root_empty;
// %1 how many of the three were given.
extern const Text positionals_incomplete;
extern const Text files_name;
// %1 the value as given.
extern const Text file_size_invalid;
extern const Text jobs_invalid;
extern const Text jobs_env_invalid;
// --jobs auto: %1 the width chosen, after a -v line; the balance table's column for it.
extern const Text width_chosen;
extern const Text balance_chosen;
extern const Text file_size_out_of_range;

// The plan shown by --dry-run: %1 directories; %1 files, %2 bytes each; %1 bytes; %1
// characters; %1 inodes; %1 bytes.
extern const Text plan_directories;
extern const Text plan_files;
extern const Text plan_files_sparse;
extern const Text plan_data;
extern const Text plan_deepest;
extern const Text plan_space_needed;
extern const Text plan_free_inodes;
extern const Text plan_free_space;
extern const Text plan_fits;
extern const Text plan_refused;

// -v: %1 directories and %2 files made, %3 bytes of data written, %4 directories and %5 files
// found there already, %6 seconds.
extern const Text summary;

// Checking, removing and timed phases. Options' help:
extern const Text check_help;
extern const Text verify_help;
extern const Text remove_help;
extern const Text phases_help;
extern const Text iterations_help;
extern const Text json_help;
extern const Text order_help;
extern const Text seed_help;
extern const Text rank_shift_help;
extern const Text sync_help;
extern const Text drop_caches_help;
extern const Text before_phase_help;
extern const Text csv_help;
extern const Text label_help;
extern const Text live_csv_help;
extern const Text live_interval_help;
extern const Text svg_help;
extern const Text no_latency_help;
extern const Text stall_after_help;
extern const Text stall_abort_help;
// Usage errors: more than one operation; %1 an option that needs --phases, or --files; an
// operation without
// LEVELS CHILDREN ROOT; --dry-run with checking or phases; %1 the list or count as given.
extern const Text one_operation;
extern const Text needs_phases;
extern const Text same_results_file;  // %1, %2: the options; %3: the file
extern const Text needs_files;
extern const Text rank_shift_invalid;
// Cache control between phases: %1 the system's reason; the user's command: %1 the phase,
// %2 the iteration, %3 its status; %1 seconds of syncing, after a phase's line.
extern const Text cannot_drop_caches;
extern const Text drop_caches_failed;
extern const Text sync_failed;
extern const Text cannot_sync;
extern const Text before_phase_failed;
extern const Text before_phase_not_started;
extern const Text before_phase_forced;  // %1: the seconds it was given
extern const Text phase_line_sync;
extern const Text needs_order;
extern const Text order_invalid;
extern const Text seed_invalid;
extern const Text needs_live_csv;
extern const Text live_interval_invalid;
extern const Text operation_needs_values;
extern const Text dry_run_alone;
extern const Text phases_invalid;
extern const Text iterations_invalid;
extern const Text stall_after_invalid;
extern const Text stall_abort_unwatched;
// %1: the walk ("remove 2/3"); %2: seconds; %3: the rank; %4: the host; %5: where the workers are
extern const Text stalled;
extern const Text stall_stopping;
extern const Text stall_resumed;  // %1: the walk; %2: the seconds it made no progress
extern const Text stall_stuck;    // %1: the seconds waited
extern const Text stall_stopped;  // %1: the walk
extern const Text stall_nowhere;
extern const Text stall_separator;
// Checking: %1 directories, %2 files missing or wrong, %3 the first, %4 why. Why, beyond the
// system's words: no regular file; %1 its size, %2 the plan's; %1 the first byte that differs.
extern const Text not_whole;
extern const Text not_regular;
extern const Text wrong_size;
extern const Text wrong_data;
// A directory the walk came back to was moved or swapped meanwhile: the walk stopped there.
extern const Text moved;
// -v after checking: %1 directories, %2 files there and whole, %3 entries the plan does not
// name, %4 seconds; with --verify %5 bytes read.
extern const Text checked;
extern const Text verified;
// Removing: %1 directories, %2 files left, %3 the first, %4 why.
extern const Text not_removed;
// Renaming and back: %1 directories, %2 files that could not be, %3 the first, %4 why.
extern const Text not_renamed;
// -v after removing: %1 directories, %2 files removed, %3 directories, %4 files gone already,
// %6 directories, %7 files left, %5 seconds; then the root left in place: %1 the root.
extern const Text removed;
extern const Text root_left;
// --dry-run --remove: %1 directories, %2 files at most; the root left: %1.
extern const Text would_remove;
// After Ctrl-C while checking or removing: %1 done, %2 in all.
extern const Text interrupted_check;
extern const Text interrupted_remove;
// %1, %2 as for the others; %3: the operation or phase that was done whole before the stop
extern const Text interrupted_after;
// A results file (--json, --csv, --live-csv, --svg) could not be written: %1 the file, %2 the
// system's reason; results_not_a_file: something other than a file is in its place.
extern const Text cannot_write_results;
extern const Text results_in_tree;  // %1: the file
// %1: the file; %2: the first column that differs; %3: the file's; %4: this run's
extern const Text csv_other_header;
extern const Text results_not_a_file;

// wtree-mpi's check that every rank sees rank 0's file system at the root, before any work. %1
// the root's directory, %2 the system's reason; other_file_system: %1 the rank, %2 its host,
// %3 the root's directory, %4 what it found there (no_mark, other_mark or the system's words).
extern const Text cannot_leave_mark;
extern const Text other_file_system;
extern const Text no_mark;
extern const Text other_mark;
extern const Text nothing_done_ranks;
// %1: the rank whose wtree-mpi is of another build than rank 0's (the ranks can't work together).
extern const Text mpi_other_build;

// The manual pages (wtree.1, wtree-mpi.1), laid out as the help is: the manual's name, the
// sections' titles, and what the name line says of wtree.
extern const Text man_manual;
extern const Text man_name;
extern const Text man_synopsis;
extern const Text man_description;
extern const Text man_arguments;
extern const Text man_options;
extern const Text man_exit_status;
extern const Text man_environment;
extern const Text man_examples;
extern const Text man_see_also;
extern const Text man_summary;
// wtree-mpi's page: the name line; the usage (%1: wtree-mpi's usage line); what it does beside
// wtree's work; its exit status before wtree's; examples.
extern const Text mpi_summary;
// wtree-mpi's --help begins with it: %1 the summary.
extern const Text mpi_help_head;
extern const Text mpi_synopsis;
extern const Text mpi_description;
extern const Text mpi_statuses;
extern const Text mpi_examples;

// Windows, in a console of its own: before waiting for a key at the end.
extern const Text press_a_key;

}  // namespace text
