// The texts of what a run of timed phases reports: the line each phase says as it ends, the
// table and the picture, defined in wtree_report_texts.cpp (UTF-8 in the source, GBK bytes in
// the Windows build, as wtree_texts). Messages carry %1, %2, ... where message() puts their
// values.
#pragma once

#include "base/internal/text.h"

namespace text {

// The picture of a run: its charts' titles and axes; the mean's marker in the legend; what
// stands in for latencies not measured; %1 how many iterations each one drawn stands for.
extern const Text picture_rates;
extern const Text picture_seconds;
extern const Text picture_per_second;
extern const Text picture_latency;
extern const Text picture_percentile;
extern const Text picture_microseconds;
extern const Text picture_mean;
extern const Text picture_no_latency;
extern const Text picture_thinned;
// The phases' table. Its title, two lines: the tree (%1 levels, %2 children; %3 the label),
// with its files (%1 how many a leaf, %2 their size; or empty) and whether sparse; then the run (%1
// the phases, %2 iterations, %3 the jobs: a number, or auto with %1 the widths chosen, %4 the file
// system's type, or unknown), with the ranks when there are several (%1).
extern const Text table_title;
extern const Text table_title_label;
extern const Text table_title_files;
extern const Text table_title_empty_files;
extern const Text table_title_sparse;
extern const Text table_title_run;
extern const Text table_title_auto;
extern const Text table_title_ranks;
extern const Text table_title_unknown;
// The headings of its columns, each with its unit, the legend under it; the latencies' head
// and headings.
extern const Text table_phase;
extern const Text table_operation;
extern const Text table_count;
extern const Text table_seconds;
extern const Text table_rate_min;
extern const Text table_rate_mean;
extern const Text table_rate_max;
extern const Text table_stddev;
extern const Text table_mib;
extern const Text table_note;
extern const Text table_legend;
extern const Text latency_head;
extern const Text latency_min;
extern const Text latency_mean;
extern const Text latency_p50;
extern const Text latency_p90;
extern const Text latency_p99;
extern const Text latency_p99_9;
extern const Text latency_max;
// The balance between workers: its head and columns.
extern const Text balance_head;
extern const Text balance_workers;
extern const Text balance_first;
extern const Text balance_last;
// The processor time of the phase's processes (all threads, added over the ranks): user and
// system seconds, and their sum over the phase's time; with ranks, the slowest rank's time over
// the fastest's.
extern const Text balance_user;
extern const Text balance_system;
extern const Text balance_cpu;
extern const Text balance_imbalance;
// What a kind of operation found beside what it did: %1 how many.
extern const Text note_found;
extern const Text note_put_back;  // renaming: entries put back under their own name first
extern const Text note_missing;
extern const Text note_left;
extern const Text note_entries;
// A row whose rates are over the kind's own busy time.
extern const Text note_busy;
// The line as a phase ends: %1 the phase, %2 the iteration, %3 of how many, %4 seconds; then
// each kind of operation (%1 its name, %2 how many, %3 a second), its MiB a second and what
// it found; a phase stopped or failed says so.
extern const Text phase_line;
extern const Text phase_line_op;
extern const Text phase_line_bytes;
// After a kind's rate over its own busy time (not the phase's).
extern const Text phase_line_busy;
extern const Text phase_line_note;
extern const Text phase_line_interrupted;
extern const Text phase_line_failed;

}  // namespace text
