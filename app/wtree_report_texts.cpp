/*
 * Defines the wording of a timed run's report as pairs, Chinese first and English second, so a
 * change to one string needs the same change in the other. The header must come first: a const
 * object at namespace scope has internal linkage unless an extern declaration precedes it. Numbers
 * such as %3 name a value and not a position, so the two languages may order them differently but
 * must mean the same value by the same number.
 */
#include "wtree_report_texts.h"

namespace text {

const Text picture_rates{"各操作在每个取样间隔内的速率，逐阶段、逐遍",
                         "Rate of each operation over each sampling interval, phase by phase"};
const Text picture_seconds{"秒（从开始运行起）", "seconds (since the run started)"};
const Text picture_per_second{"每秒操作次数（对数刻度）", "operations per second (log scale)"};
const Text picture_latency{"各阶段各操作的延迟：百分位 p0 到 p100，合并所有遍",
                           "Latency of each phase and operation: percentiles p0 to p100, all "
                           "iterations together"};
// On a log scale of 1 - p, p90, p99 and p99.9 (0.1, 0.01, 0.001) lie equally far apart.
const Text picture_percentile{"百分位（按 1 - p 的对数刻度；p0 为最短，p100 为最长）",
                              "percentile (log scale of 1 - p; p0 is the shortest call, p100 "
                              "the longest)"};
const Text picture_microseconds{"微秒（对数刻度）", "microseconds (log scale)"};
const Text picture_mean{"平均值", "mean"};
const Text picture_no_latency{"没有测延迟（--no-latency）",
                              "latencies not measured (--no-latency)"};
const Text picture_thinned{"（每 %1 遍画出一遍）", "(one iteration in %1 drawn)"};
const Text table_title{"%1 × %2", "%1 x %2"};
// The label is %3 although it stands first, so %1 and %2 keep the meaning they have in
// table_title.
const Text table_title_label{"%3：%1 × %2", "%3: %1 x %2"};
const Text table_title_files{"，每个叶子目录 %1 个 %2 的文件", ", %1 files of %2 in each leaf"};
const Text table_title_empty_files{"，每个叶子目录 %1 个空文件", ", %1 empty files in each leaf"};
const Text table_title_sparse{"（稀疏）", " (sparse)"};
const Text table_title_run{"%1，%2 遍；线程：%3；文件系统：%4",
                           "%1; iterations: %2; jobs: %3; file system: %4"};
const Text table_title_auto{"auto（选定 %1）", "auto (chose %1)"};
const Text table_title_ranks{"；MPI 进程：%1", "; ranks: %1"};
const Text table_title_unknown{"未知", "unknown"};
const Text table_phase{"阶段", "Phase"};
const Text table_operation{"操作", "Op"};
const Text table_count{"次数", "Count"};
const Text table_seconds{"用时 秒", "Time s"};
const Text table_rate_min{"最少次/秒", "Min ops/s"};
const Text table_rate_mean{"平均次/秒", "Mean ops/s"};
const Text table_rate_max{"最多次/秒", "Max ops/s"};
const Text table_stddev{"标准差", "Stddev"};
const Text table_mib{"MiB/秒", "MiB/s"};
const Text table_note{"备注", "Note"};
// One literal holds the whole legend, line breaks included; its later lines start with a space to
// sit under the text after the bracket. For busy rates, calls that took 2 s in all on 4 threads
// count as 0.5 s.
const Text table_legend{
    "（用时：各遍平均；次/秒：各遍的最少、平均、最多；标准差：次/秒的，只有一遍时为 -；\n"
    " 忙时：这种操作的次/秒按它自己的调用时间（除以线程数）算，不按阶段的用时；\n"
    " 次数和备注：每遍平均；MiB/秒：所有遍合计）",
    "(Time: mean of iterations; ops/s: min, mean, max of iterations; Stddev: of ops/s, - for one\n"
    " iteration; busy: the kind's ops/s over its own calls' time (over the threads), not the "
    "phase's;\n"
    " Count, Note: mean per iteration; MiB/s: overall)"};
const Text latency_head{"延迟（所有遍的每次调用）", "Latency (every call of all iterations)"};
const Text latency_min{"最小 微秒", "Min us"};
const Text latency_mean{"平均 微秒", "Mean us"};
const Text latency_p50{"p50 微秒", "p50 us"};
const Text latency_p90{"p90 微秒", "p90 us"};
const Text latency_p99{"p99 微秒", "p99 us"};
const Text latency_p99_9{"p99.9 微秒", "p99.9 us"};
const Text latency_max{"最大 微秒", "Max us"};
const Text balance_head{"线程（和 MPI 进程）何时做完，从阶段开始算；处理器时间；各遍平均",
                        "When the threads (and MPI ranks) finished, from the phase's start; "
                        "CPU time; mean of iterations"};
const Text balance_workers{"线程数", "Threads"};
const Text balance_first{"最早做完 秒", "First done s"};
const Text balance_last{"最晚做完 秒", "Last done s"};
const Text balance_user{"用户 秒", "User s"};
const Text balance_system{"系统 秒", "System s"};
// The percent sign is a unit here, with no value to fill in. With several threads the figure can
// pass 100: 4 s of processor time in a 2 s phase is 200.
const Text balance_cpu{"CPU %", "CPU %"};
const Text balance_imbalance{"最慢/最快", "Imbalance"};
const Text note_found{"已存在 %1", "found %1"};
const Text note_put_back{"放回 %1", "put back %1"};
const Text note_missing{"不在 %1", "missing %1"};
const Text note_left{"留下 %1", "left %1"};
const Text note_entries{"条目 %1", "entries %1"};
const Text note_busy{"忙时", "busy"};
// The phase_line texts are pieces of one line, so the later ones bring their own leading space or
// bracket: "make 2/3: 1.5 s".
const Text phase_line{"%1 %2/%3：%4 秒", "%1 %2/%3: %4 s"};
const Text phase_line_op{"%1 %2 %3/秒", "%1 %2 %3/s"};
const Text phase_line_bytes{" %1 MiB/秒", " %1 MiB/s"};
const Text phase_line_busy{"（忙时）", " (busy)"};
const Text phase_line_note{"（%1）", " (%1)"};
const Text phase_line_interrupted{"  已中断", "  interrupted"};
const Text phase_line_failed{"  有失败", "  with failures"};

}  // namespace text
