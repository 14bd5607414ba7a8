// Every text the program shows, defined in wtree_texts.cpp. The source is UTF-8; the Windows
// build compiles wtree_texts.cpp alone with -fexec-charset=GBK, so these are GBK bytes there.
// Messages carry %1, %2, ... where message() puts their values.
#pragma once

namespace text {

// The dialogue.
extern const char title[];
extern const char ask_levels[];
extern const char ask_children[];
extern const char ask_root[];
extern const char prompt[];
extern const char generating[];
extern const char generated[];

// Names of the answers, put into the messages about them.
extern const char levels_name[];
extern const char children_name[];
extern const char root_name[];

// A bad answer: %1 the answer's name, %2 the answer as typed.
extern const char answer_missing[];
extern const char answer_not_integer[];
extern const char answer_out_of_range[];
extern const char answer_negative[];

// A tree that can't fit: %1 characters in the deepest path, %2 the system's limit. %1 directories
// in each of the others, shown as at_least (%1 the largest count) when too many for 64 bits:
// %2 the most the file system can ever hold; %2 free inodes; %2 bytes a directory takes at
// least and %3 free bytes.
extern const char path_too_long[];
extern const char beyond_file_system[];
extern const char too_many_directories[];
extern const char too_little_space[];
extern const char at_least[];
// The same with files: %1 directories, %2 files, %3 the most or the inodes free. Space: %1 bytes
// the tree takes at least, %2 the file system's size or its free bytes.
extern const char beyond_file_system_files[];
extern const char too_many_items[];
extern const char space_beyond_file_system[];
extern const char too_little_space_files[];
// %1 a file's size, %2 the largest file the file system takes.
extern const char file_too_large[];

// A dry run finds that the walk would fail: %1 the path, %2 the system's reason.
extern const char cannot_make_there[];

// Put where an answer or a path shown in a message is cut.
extern const char ellipsis[];

// %1 directories not made, %3 the first of them, %4 the system's reason (%2, the files, is not
// said). With files: %1 directories, %2 files, %3 the first of them, file or directory, %4 the
// reason.
extern const char not_made[];
extern const char not_made_files[];

// The progress line: %1 done, %2 in all, %3 percent; then, once a rate is known, %1
// directories a second and %2 seconds left.
extern const char progress[];
extern const char progress_files[];
extern const char progress_rate[];
// After Ctrl-C: %1 directories (and files) made, %2 in all.
extern const char interrupted[];
extern const char interrupted_files[];

// Standard output could not be written: %1 the system's reason.
extern const char cannot_write_output[];

// The command line (--help, usage errors).
extern const char description[];
// %1 the usage line; the usage line: %1 the program's name.
extern const char help_usage[];
extern const char usage_line[];
extern const char help_arguments[];
extern const char help_options[];
extern const char levels_help[];
extern const char children_help[];
extern const char root_help[];
extern const char files_help[];
extern const char jobs_help[];
extern const char file_size_help[];
extern const char sparse_help[];
extern const char dry_run_help[];
extern const char verbose_help[];
extern const char help_help[];
extern const char version_help[];
// After the options: the dialogue, the exit statuses (a heading, then a status a line, as
// "  0    what"), Ctrl-C, jobs, examples (a heading, then a command a line, as "  wtree ... what").
extern const char help_dialogue[];
extern const char help_statuses[];
extern const char statuses[];
extern const char interrupt_note[];
extern const char jobs_note[];
extern const char help_examples[];
extern const char examples[];
// %1 the argument.
extern const char unexpected_argument[];
// %1 the option (its long form); %2 the value given to a switch.
extern const char option_takes_no_value[];
extern const char option_missing_value[];
extern const char option_repeated[];
// The root given on the command line is empty (or all blanks).
extern const char root_empty[];
// %1 how many of the three were given.
extern const char positionals_incomplete[];
extern const char files_name[];
// %1 the value as given.
extern const char file_size_invalid[];
extern const char jobs_invalid[];
extern const char jobs_env_invalid[];
// --jobs auto: %1 the width chosen, after a -v line; the balance table's column for it.
extern const char width_chosen[];
extern const char balance_chosen[];
extern const char file_size_out_of_range[];

// The plan shown by --dry-run: %1 directories; %1 files, %2 bytes each; %1 bytes; %1
// characters; %1 inodes; %1 bytes.
extern const char plan_directories[];
extern const char plan_files[];
extern const char plan_files_sparse[];
extern const char plan_data[];
extern const char plan_deepest[];
extern const char plan_space_needed[];
extern const char plan_free_inodes[];
extern const char plan_free_space[];
extern const char plan_fits[];
extern const char plan_refused[];

// -v: %1 directories and %2 files made, %3 bytes of data written, %4 directories and %5 files
// found there already, %6 seconds.
extern const char summary[];

// Checking, removing and timed phases. Options' help:
extern const char check_help[];
extern const char verify_help[];
extern const char remove_help[];
extern const char phases_help[];
extern const char iterations_help[];
extern const char json_help[];
extern const char order_help[];
extern const char seed_help[];
extern const char rank_shift_help[];
extern const char sync_help[];
extern const char drop_caches_help[];
extern const char before_phase_help[];
extern const char csv_help[];
extern const char label_help[];
extern const char live_csv_help[];
extern const char live_interval_help[];
extern const char svg_help[];
// The picture of a run: its charts' titles and axes.
extern const char picture_rates[];
extern const char picture_seconds[];
extern const char picture_per_second[];
extern const char picture_latency[];
extern const char picture_operation[];
extern const char picture_microseconds[];
extern const char no_latency_help[];
extern const char stall_after_help[];
extern const char stall_abort_help[];
// Usage errors: more than one operation; %1 an option that needs --phases, or --files; an
// operation without
// LEVELS CHILDREN ROOT; --dry-run with checking or phases; %1 the list or count as given.
extern const char one_operation[];
extern const char needs_phases[];
extern const char same_results_file[];  // %1, %2: the options; %3: the file
extern const char needs_files[];
extern const char rank_shift_invalid[];
// Cache control between phases: %1 the system's reason; the user's command: %1 the phase,
// %2 the iteration, %3 its status; %1 seconds of syncing, after a phase's line.
extern const char cannot_drop_caches[];
extern const char drop_caches_failed[];
extern const char sync_failed[];
extern const char cannot_sync[];
extern const char before_phase_failed[];
extern const char before_phase_not_started[];
extern const char before_phase_forced[];  // %1: the seconds it was given
extern const char phase_line_sync[];
extern const char needs_order[];
extern const char order_invalid[];
extern const char seed_invalid[];
extern const char needs_live_csv[];
extern const char live_interval_invalid[];
extern const char operation_needs_values[];
extern const char dry_run_alone[];
extern const char phases_invalid[];
extern const char iterations_invalid[];
extern const char stall_after_invalid[];
extern const char stall_abort_unwatched[];
// %1: the walk ("remove 2/3"); %2: seconds; %3: the rank; %4: the host; %5: where the workers are
extern const char stalled[];
extern const char stall_stopping[];
extern const char stall_resumed[];  // %1: the walk; %2: the seconds it made no progress
extern const char stall_stuck[];    // %1: the seconds waited
extern const char stall_stopped[];  // %1: the walk
extern const char stall_nowhere[];
extern const char stall_separator[];
// Checking: %1 directories, %2 files missing or wrong, %3 the first, %4 why. Why, beyond the
// system's words: no regular file; %1 its size, %2 the plan's; %1 the first byte that differs.
extern const char not_whole[];
extern const char not_regular[];
extern const char wrong_size[];
extern const char wrong_data[];
// A directory the walk came back to was moved or swapped meanwhile: the walk stopped there.
extern const char moved[];
// -v after checking: %1 directories, %2 files there and whole, %3 entries the plan does not
// name, %4 seconds; with --verify %5 bytes read.
extern const char checked[];
extern const char verified[];
// Removing: %1 directories, %2 files left, %3 the first, %4 why.
extern const char not_removed[];
// Renaming and back: %1 directories, %2 files that could not be, %3 the first, %4 why.
extern const char not_renamed[];
// -v after removing: %1 directories, %2 files removed, %3 directories, %4 files gone already,
// %6 directories, %7 files left, %5 seconds; then the root left in place: %1 the root.
extern const char removed[];
extern const char root_left[];
// --dry-run --remove: %1 directories, %2 files at most; the root left: %1.
extern const char would_remove[];
// After Ctrl-C while checking or removing: %1 done, %2 in all.
extern const char interrupted_check[];
extern const char interrupted_remove[];
// %1, %2 as for the others; %3: the operation or phase that was done whole before the stop
extern const char interrupted_after[];
// The phases' table: its title (%1 levels, %2 children, %3 the phases, %4 iterations, %5 the
// label), the headings of its columns, the legend under it, and the latencies' headings.
extern const char table_title[];
extern const char table_title_label[];
extern const char table_phase[];
extern const char table_operation[];
extern const char table_count[];
extern const char table_seconds[];
extern const char table_rate[];
extern const char table_stddev[];
extern const char table_mib[];
extern const char table_note[];
extern const char table_legend[];
extern const char latency_head[];
extern const char latency_min[];
extern const char latency_mean[];
extern const char latency_max[];
// The balance between workers: its head and columns.
extern const char balance_head[];
extern const char balance_workers[];
extern const char balance_first[];
extern const char balance_last[];
// What a kind of operation found beside what it did: %1 how many.
extern const char note_found[];
extern const char note_put_back[];  // renaming: entries put back under their own name first
extern const char note_missing[];
extern const char note_left[];
extern const char note_entries[];
// The line as a phase ends: %1 the phase, %2 the iteration, %3 of how many, %4 seconds; then
// each kind of operation (%1 its name, %2 how many, %3 a second), its MiB a second and what
// it found; a phase stopped or failed says so.
extern const char phase_line[];
extern const char phase_line_op[];
extern const char phase_line_bytes[];
extern const char phase_line_note[];
extern const char phase_line_interrupted[];
extern const char phase_line_failed[];
// A results file (--json, --csv, --live-csv, --svg) could not be written: %1 the file, %2 the
// system's reason; results_not_a_file: something other than a file is in its place.
extern const char cannot_write_results[];
extern const char results_in_tree[];  // %1: the file
// %1: the file; %2: the first column that differs; %3: the file's; %4: this run's
extern const char csv_other_header[];
extern const char results_not_a_file[];

// wtree-mpi's check that every rank sees rank 0's file system at the root, before any work. %1
// the root's directory, %2 the system's reason; other_file_system: %1 the rank, %2 its host,
// %3 the root's directory, %4 what it found there (no_mark, other_mark or the system's words).
extern const char cannot_leave_mark[];
extern const char other_file_system[];
extern const char no_mark[];
extern const char other_mark[];
extern const char nothing_done_ranks[];
// %1: the rank whose wtree-mpi is of another build than rank 0's (the ranks can't work together).
extern const char mpi_other_build[];

// The manual pages (wtree.1, wtree-mpi.1), laid out as the help is: the manual's name, groff's
// macros for their language, the sections' titles, and what the name line says of wtree.
extern const char man_manual[];
extern const char man_language[];
extern const char man_name[];
extern const char man_synopsis[];
extern const char man_description[];
extern const char man_arguments[];
extern const char man_options[];
extern const char man_exit_status[];
extern const char man_examples[];
extern const char man_see_also[];
extern const char man_summary[];
// wtree-mpi's page: the name line; the usage (%1: wtree-mpi's usage line); what it does beside
// wtree's work; its exit status before wtree's; examples.
extern const char mpi_summary[];
extern const char mpi_synopsis[];
extern const char mpi_description[];
extern const char mpi_statuses[];
extern const char mpi_examples[];

// Windows, in a console of its own: before waiting for a key at the end.
extern const char press_a_key[];

}  // namespace text
