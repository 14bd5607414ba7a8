#include "wtree_texts.h"

namespace text {

const char title[] = "文件";
const char ask_levels[] = "请输入你想要堆叠的层数";
const char ask_children[] = "请输入你想要输出的文件的数量";
const char ask_root[] = "请输入你想要输出的位置";
const char prompt[] = ">>";
const char generating[] = "生成中...";
const char generated[] = "生成成功";

const char levels_name[] = "层数";
const char children_name[] = "文件的数量";
const char root_name[] = "输出位置";

const char answer_missing[] = "错误：缺少%1：输入已结束";
const char answer_not_integer[] = "错误：%1无效：“%2”不是整数";
const char answer_out_of_range[] = "错误：%1无效：“%2”超出 -2147483648 到 2147483647 的范围";
const char answer_negative[] = "错误：%1无效：“%2”是负数，不能小于 0";

const char path_too_long[] =
    "错误：路径过长：最深的目录路径有 %1 个字符，超过系统能处理的上限 %2 个字符";
const char beyond_file_system[] =
    "错误：目录过多：需要创建 %1 个目录，但这个文件系统最多只能容纳 %2 个";
const char too_many_directories[] =
    "错误：目录过多：需要创建 %1 个目录，但文件系统只剩 %2 个可用的索引节点";
const char too_little_space[] =
    "错误：空间不足：需要创建 %1 个目录，每个目录至少占用 %2 字节，但文件系统只剩 %3 字节";
const char at_least[] = "至少 %1";
const char beyond_file_system_files[] =
    "错误：目录和文件过多：需要创建 %1 个目录和 %2 个文件，但这个文件系统最多只能容纳 %3 个";
const char too_many_items[] =
    "错误：目录和文件过多：需要创建 %1 个目录和 %2 个文件，但文件系统只剩 %3 个可用的索引节点";
const char space_beyond_file_system[] =
    "错误：空间不足：这棵树至少占用 %1 字节，但这个文件系统总共只有 %2 字节";
const char too_little_space_files[] =
    "错误：空间不足：这棵树至少占用 %1 字节，但文件系统只剩 %2 字节";
const char file_too_large[] =
    "错误：文件过大：每个文件 %1 字节，但这个文件系统的单个文件最多只能有 %2 字节";

const char cannot_make_there[] = "错误：无法创建 %1：%2";

const char ellipsis[] = "…";

const char not_made[] = "错误：有 %1 个目录未能创建，第一个是 %3：%4";
const char not_made_files[] = "错误：有 %1 个目录和 %2 个文件未能创建，第一个是 %3：%4";

const char progress[] = "%1/%2 个目录 %3% ";
const char progress_files[] = "%1/%2 个目录和文件 %3% ";
const char progress_rate[] = "%1 个/秒 剩余 %2 秒";
const char interrupted[] = "错误：已中断：已生成 %1 个目录（共 %2 个），再次运行相同的回答即可完成";

const char interrupted_files[] =
    "错误：已中断：已生成 %1 个目录和文件（共 %2 个），再次运行相同的命令即可完成";

const char cannot_write_output[] = "错误：无法写入标准输出：%1";

const char description[] =
    "wtree：生成一棵完整的目录树：根目录下每一层的每个目录都有相同数量的子目录 w1、w2、……，"
    "叶子目录里可以再放文件";
const char help_usage[] = "用法：%1";
const char usage_line[] = "%1 [选项] [--] [LEVELS CHILDREN ROOT]";
const char help_arguments[] = "参数：";
const char help_options[] = "选项：";
const char levels_help[] = "层数：根目录下的层数（0 或更大的整数；0 只生成根目录本身）";
const char children_help[] = "每个目录的子目录数（0 或更小时什么也不生成）";
const char root_help[] = "输出位置：以 \\ 或 / 结尾时树在它里面，否则子目录名直接接在它后面";
const char files_help[] = "每个叶子目录里的普通文件数，文件名为 f1、f2、……（默认 0）";
const char file_size_help[] =
    "每个文件的字节数，可带后缀 K、M、G（1024 的幂，例如 4K）；写入真实数据（默认 0）";
const char jobs_help[] =
    "同时工作的线程数（1 到 256，或 auto：边做边量，选最快的；默认 1，或环境变量 WTREE_JOBS "
    "的值）；每个线程负责整棵子树";
const char sparse_help[] = "文件只设定大小而不写入数据（稀疏文件）";
const char dry_run_help[] =
    "什么也不创建：显示将要创建的目录数、文件数和字节数，最深路径的长度，文件系统的可用索引节点"
    "和空间，以及能否生成（能：退出状态 0；不能：2）；输出位置是文件、失效的链接或不可写的目录时"
    "也说不能生成";
const char verbose_help[] =
    "成功时在标准输出显示一行摘要：这次生成了多少目录和文件、已经存在多少，用了多长时间";
const char help_help[] = "显示帮助并退出";
const char version_help[] = "显示版本并退出";
const char help_dialogue[] =
    "不给 LEVELS CHILDREN ROOT 时，wtree 依次询问层数、子目录数和输出位置（从标准输入读取，"
    "每个问题后是提示符 >>），最后显示“生成成功”；选项照样生效。三个参数都给时什么也不问，"
    "成功时什么也不显示。\n";
const char help_statuses[] = "退出状态：\n";
const char statuses[] =
    "  0    整棵树都已存在（--check：都在且都对；--remove：已删除）\n"
    "  1    "
    "有目录或文件未能创建、缺失或不对、未能删除（标准错误上一行说明个数、第一个路径和原因），"
    "或标准输出无法写入\n"
    "  2    参数或回答有误，或这棵树无法生成（路径过长、索引节点或空间不够）：什么也不创建\n";
const char interrupt_note[] =
    "Ctrl-C 会干净地停下，已生成的部分保留，再次运行相同的命令即可完成。\n";
const char jobs_note[] =
    "并行：本地磁盘上多几个线程略快（实测 ext4、2 核：--jobs 2 用时约为一个线程的 0.7 到 0.8 "
    "倍，线程多于核数时几乎不再变快）；在每次创建都要经过网络的文件系统上（NFS、SMB 共享、"
    "并行文件系统），--jobs 8 或 16 可快数倍。结果与一个线程完全相同。不给参数询问时也按 "
    "WTREE_JOBS 的值并行。\n";
const char help_examples[] = "示例：\n";
const char examples[] =
    "  wtree 2 3 out/                           生成 out/ 和其中的 12 个目录\n"
    "  wtree --files 4 --file-size 4K 3 10 t/   再在每个叶子目录里放 4 个 4 KiB 的文件\n"
    "  wtree --dry-run 10 5 t/                  只显示计划和能否生成\n"
    "  wtree --jobs 16 3 12 /mnt/nfs/t/         在网络文件系统上用 16 个线程生成\n"
    "  wtree --verify --files 4 --file-size 4K 3 10 t/   检查树是否完整，并核对每个文件的数据\n"
    "  wtree --remove 3 10 t/                   删除这棵树（根目录 t/ 保留）\n"
    "  wtree --phases make,check,remove --iterations 3 --json r.json 3 10 t/\n"
    "                                           三个阶段各计时三遍，输出速率表和 JSON 结果文件\n";
const char unexpected_argument[] = "错误：无法识别的参数“%1”（用法见 wtree --help）";
const char option_takes_no_value[] = "错误：选项“%1”不带值，这里给了“%2”（用法见 wtree --help）";
const char option_missing_value[] = "错误：选项“%1”缺少值（用法见 wtree --help）";
const char option_repeated[] = "错误：选项“%1”只能给一次（用法见 wtree --help）";
const char root_empty[] = "错误：输出位置（ROOT）是空的（用法见 wtree --help）";
const char positionals_incomplete[] =
    "错误：LEVELS CHILDREN ROOT 要么三个都给，要么都不给，这里只给了 %1 个（用法见 wtree --help）";
const char files_name[] = "文件数（--files）";
const char file_size_invalid[] =
    "错误：文件大小（--file-size）无效：“%1”不是字节数（整数，可带后缀 K、M、G）";
const char jobs_invalid[] = "错误：线程数（--jobs）无效：“%1”不是 1 到 256 之间的整数或 auto";
const char jobs_env_invalid[] =
    "错误：环境变量 WTREE_JOBS 无效：“%1”不是 1 到 256 之间的整数或 auto";
const char width_chosen[] = "（--jobs auto 选了 %1 个线程）";
const char balance_chosen[] = "自动选定";
const char file_size_out_of_range[] =
    "错误：文件大小（--file-size）无效：“%1”超过 18446744073709551615 字节";

const char plan_directories[] = "目录：%1 个";
const char plan_files[] = "文件：%1 个，每个 %2 字节";
const char plan_files_sparse[] = "文件：%1 个，每个 %2 字节（稀疏，不写数据）";
const char plan_data[] = "数据：%1 字节";
const char plan_deepest[] = "最深的路径：%1 个字符";
const char plan_space_needed[] = "至少占用：%1 字节";
const char plan_free_inodes[] = "可用索引节点：%1 个";
const char plan_free_space[] = "可用空间：%1 字节";
const char plan_fits[] = "可以生成";
const char plan_refused[] = "不能生成";

const char summary[] =
    "已生成 %1 个目录和 %2 个文件（%3 字节数据），已存在 %4 个目录和 %5 个文件，用时 %6 秒";

const char check_help[] =
    "不创建，只检查：计划中的目录和文件都在吗（目录是目录，文件是普通文件且大小正确）；"
    "每个目录只读一次目录列表；全都在：退出状态 0，否则 1";
const char verify_help[] = "同 --check，并读出每个文件，逐字节核对 wtree 写入的数据";
const char remove_help[] =
    "删除计划中的树：只删 wtree 起的名字（w1…、f1…），从最深处开始，从不跟随符号链接；"
    "目录里有计划之外的条目时保留该目录并报告（退出状态 1）；根目录本身保留";
const char phases_help[] =
    "依次运行这些阶段并计时，如 make,stat,rename,check,remove（任选，按此顺序；stat 逐个查看条目，"
    "rename 把每个叶子改名再改回；verify 代替 check 时也读数据），"
    "最后输出一张表：每个阶段的条目数、字节数、秒数和速率（最低、平均、最高）";
const char iterations_help[] = "与 --phases 同用：各阶段依次重复 N 遍（默认 1）";
const char order_help[] = "与 --phases 同用：stat 阶段的次序，depth（深度优先，默认）或 random";
const char seed_help[] = "与 --order random 同用：随机次序的种子（默认 0；同一种子次序相同）";
const char rank_shift_help[] =
    "只用于 wtree-mpi：检查、校验、stat 和 rename 时，第 r 个进程处理第 r+N 个进程生成的子树";
const char sync_help[] = "与 --phases 同用：每个阶段之后把文件系统写回磁盘（另计时间）";
const char drop_caches_help[] =
    "与 --phases 同用：每个阶段之前丢弃内核的页、目录项和 inode 缓存（Linux，需要 root）";
const char before_phase_help[] =
    "与 --phases 同用：每个阶段之前用 shell 运行 CMD（环境变量 WTREE_PHASE、WTREE_ITERATION）";
const char csv_help[] = "与 --phases 同用：每个阶段、每遍、每种操作一行，追加到 CSV 文件 FILE";
const char label_help[] = "与 --phases 同用：给这次运行起名，写进结果文件和表头";
const char live_csv_help[] = "运行中每秒把各种操作的次数和速率写入 CSV 文件 FILE";
const char live_interval_help[] = "与 --live-csv 或 --svg 同用：每 MS 毫秒取一次样（默认 1000）";
const char svg_help[] =
    "与 --phases 同用：把这次运行画成 SVG 图（各操作的速率随时间变化、延迟的百分位）";
const char picture_rates[] = "各操作的速率（每个阶段和每遍，取样间隔内）";
const char picture_seconds[] = "秒（从开始运行起）";
const char picture_per_second[] = "每秒次数";
const char picture_latency[] = "各操作的延迟：p50、p90、p99、p99.9（对数刻度）";
const char picture_operation[] = "操作";
const char picture_microseconds[] = "微秒";
const char no_latency_help[] = "不测每次系统调用的延迟（只计次数）";
const char stall_after_help[] =
    "一次遍历 SEC 秒（默认 60，0 为不看）毫无进展时，在标准错误上说一次：哪个阶段、哪个进程和主机、"
    "各线程停在哪个目录；有了进展再说一次";
const char stall_abort_help[] = "毫无进展时不再等待：停下遍历，保留已测的结果，以状态 1 结束";
const char json_help[] =
    "与 --phases 同用：把命令行、计划、机器、文件系统和每个阶段每一遍的结果写成 JSON 文件";
const char one_operation[] =
    "错误：--check、--verify、--remove、--phases 只能给一个（用法见 wtree --help）";
const char needs_phases[] = "错误：选项“%1”要与 --phases 同用（用法见 wtree --help）";
const char same_results_file[] = "错误：选项“%1”和“%2”给了同一个文件 %3（用法见 wtree --help）";
const char needs_files[] = "错误：选项“%1”要与 --files 同用（用法见 wtree --help）";
const char rank_shift_invalid[] = "错误：进程偏移（--rank-shift）无效：“%1”不是非负整数";
const char cannot_drop_caches[] =
    "错误：--drop-caches 不可用：要以 root 在 Linux 上运行（写 /proc/sys/vm/drop_caches）：%1";
const char drop_caches_failed[] = "错误：无法丢弃内核的缓存：%1";
const char sync_failed[] = "错误：无法把文件系统写回磁盘：%1";
const char cannot_sync[] =
    "错误：--sync 不可用：要能把整个卷写回磁盘（Windows 上要以管理员身份运行）：%1";
const char before_phase_failed[] = "错误：--before-phase 的命令在 %1 第 %2 遍之前以状态 %3 结束";
const char before_phase_not_started[] = "错误：--before-phase 的命令无法启动：%1";
const char before_phase_forced[] = "--before-phase 的命令在收到信号后 %1 秒内未结束，已被强行结束";
const char phase_line_sync[] = "  同步 %1 秒";
const char needs_order[] = "错误：选项“%1”要与 --order 同用（用法见 wtree --help）";
const char order_invalid[] = "错误：次序（--order）无效：“%1”应是 depth 或 random";
const char seed_invalid[] =
    "错误：种子（--seed）无效：“%1”不是 0 到 18446744073709551615 之间的整数";
const char needs_live_csv[] = "错误：选项“%1”要与 --live-csv 同用（用法见 wtree --help）";
const char live_interval_invalid[] =
    "错误：间隔（--live-interval）无效：“%1”不是 10 到 3600000 之间的毫秒数";
const char operation_needs_values[] =
    "错误：检查、删除和计时阶段要在命令行给出 LEVELS CHILDREN ROOT（用法见 wtree --help）";
const char dry_run_alone[] = "错误：--dry-run 只能用于生成或 --remove（用法见 wtree --help）";
const char phases_invalid[] =
    "错误：阶段（--phases）无效：“%1”应是 make、stat、rename、check（或 verify）、remove 中的几个，"
    "用逗号分隔，按此顺序，各一次";
const char stall_after_invalid[] =
    "错误：时间（--stall-after）无效：“%1”不是 0 到 86400 之间的秒数";
const char stall_abort_unwatched[] =
    "错误：--stall-abort 要看进展，不能与 --stall-after 0 同用（用法见 wtree --help）";
const char stalled[] = "警告：%1 已有 %2 秒毫无进展（进程 %3，主机 %4），线程停在：%5";
const char stall_stopping[] =
    "错误：%1 已有 %2 秒毫无进展（进程 %3，主机 %4），线程停在：%5；按 --stall-abort 停下";
const char stall_resumed[] = "%1 又有进展了（停了 %2 秒）";
const char stall_stuck[] = "错误：停下的线程 %1 秒内没有从系统调用返回，直接结束进程";
const char stall_stopped[] = "错误：%1 毫无进展，已停下（--stall-abort）";
const char stall_nowhere[] = "（本进程没有线程在遍历：在等其他进程）";
const char stall_separator[] = "、";
const char iterations_invalid[] =
    "错误：遍数（--iterations）无效：“%1”不是 1 到 1000000 之间的整数";
const char not_whole[] = "错误：有 %1 个目录和 %2 个文件缺失或不对，第一个是 %3：%4";
const char not_regular[] = "不是普通文件";
const char wrong_size[] = "大小是 %1 字节，应为 %2 字节";
const char wrong_data[] = "从第 %1 字节起与 wtree 写入的数据不同";
const char moved[] = "遍历途中这个目录被移走或替换，已停止";
const char checked[] = "已检查：%1 个目录和 %2 个文件都在，另有 %3 个计划之外的条目，用时 %4 秒";
const char verified[] =
    "已检查：%1 个目录和 %2 个文件都在，数据都对（读了 %5 字节），另有 %3 个计划之外的条目，"
    "用时 %4 秒";
const char not_renamed[] = "错误：有 %1 个目录和 %2 个文件未能改名再改回，第一个是 %3：%4";
const char not_removed[] = "错误：有 %1 个目录和 %2 个文件未能删除，第一个是 %3：%4";
const char removed[] =
    "已删除 %1 个目录和 %2 个文件，%3 个目录和 %4 个文件本来就不在，留下 %6 个目录和 %7 个文件，"
    "用时 %5 秒";
const char root_left[] = "根目录 %1 保留";
const char would_remove[] = "将删除：至多 %1 个目录和 %2 个文件（只删计划中的名字）";
const char interrupted_check[] =
    "错误：已中断：已检查 %1 个目录和文件（共 %2 个），再次运行相同的命令即可重新检查";
const char interrupted_after[] =
    "错误：已中断：%3 已做完（%1 个目录和文件，共 %2 个），中断在其后到达，没有再开始什么";
const char interrupted_remove[] =
    "错误：已中断：已处理 %1 个目录和文件（共 %2 个），再次运行相同的命令即可删完";
const char table_title[] = "%1 × %2，%3，%4 遍";
const char table_title_label[] = "%5：%1 × %2，%3，%4 遍";
const char table_phase[] = "阶段";
const char table_operation[] = "操作";
const char table_count[] = "次数";
const char table_seconds[] = "秒";
const char table_rate[] = "每秒";
const char table_stddev[] = "标准差";
const char table_mib[] = "MiB/秒";
const char table_note[] = "备注";
const char table_legend[] =
    "（秒、每秒：最少/平均/最多；标准差：每秒的；次数和备注：每遍的平均；MiB/秒：所有遍合计）";
const char latency_head[] = "延迟（微秒，所有遍的每次调用）";
const char latency_min[] = "最小";
const char latency_mean[] = "平均";
const char latency_max[] = "最大";
const char balance_head[] = "线程（和 MPI 进程）何时做完，秒，各遍平均";
const char balance_workers[] = "线程数";
const char balance_first[] = "最早做完";
const char balance_last[] = "最晚做完";
const char note_found[] = "已存在 %1";
const char note_put_back[] = "放回 %1";
const char note_missing[] = "不在 %1";
const char note_left[] = "留下 %1";
const char note_entries[] = "条目 %1";
const char phase_line[] = "%1 %2/%3：%4 秒";
const char phase_line_op[] = "%1 %2 %3/秒";
const char phase_line_bytes[] = " %1 MiB/秒";
const char phase_line_note[] = "（%1）";
const char phase_line_interrupted[] = "  已中断";
const char phase_line_failed[] = "  有失败";
const char cannot_write_results[] = "错误：无法写入结果文件 %1：%2";
const char results_in_tree[] =
    "错误：结果文件 %1 在要处理的目录树之内（生成时那里是目录，删除时会随树删去）";
const char csv_other_header[] =
    "错误：CSV 文件 %1 的表头与本次要写的不同：第 %2 列是“%3”，应为“%4”";
const char results_not_a_file[] = "错误：无法写入结果文件 %1：那里是目录、管道或设备，不是普通文件";

const char cannot_leave_mark[] =
    "错误：进程 0 无法在 %1 留下本次运行的标记（其他进程靠它确认看到的是同一个文件系统）：%2；"
    "什么都没有做";
const char other_file_system[] = "错误：进程 %1（主机 %2）在 %3 看到的不是进程 0 的文件系统：%4";
const char no_mark[] = "那里没有进程 0 这次留下的标记";
const char other_mark[] = "那里的标记不是进程 0 这次留下的";
const char nothing_done_ranks[] =
    "什么都没有做：每个进程都必须在 %1 看到同一个文件系统（同一个共享挂载，路径相同）";

const char mpi_other_build[] =
    "错误：进程 %1 的 wtree-mpi 与进程 0 的不是同一个版本，无法一起工作；整个作业已停止";

const char man_manual[] = "用户命令";
const char man_language[] = "zh";
const char man_name[] = "名称";
const char man_synopsis[] = "概述";
const char man_description[] = "描述";
const char man_arguments[] = "参数";
const char man_options[] = "选项";
const char man_exit_status[] = "退出状态";
const char man_examples[] = "示例";
const char man_see_also[] = "参见";
const char man_summary[] = "生成一棵完整的目录树，检查、删除它或给各个阶段计时";
const char mpi_summary[] =
    "由 MPI 作业的各个进程分担，生成一棵完整的目录树，检查、删除它或给各个阶段计时";
const char mpi_synopsis[] = "mpirun [mpirun 的选项] %1";
const char mpi_description[] =
    "wtree-mpi 做 wtree 做的事（生成、检查、校验、删除一棵树，或给各个阶段计时），但由一个 MPI "
    "作业的各个进程分担，这些进程可以在一台或多台主机上，每个进程再用 --jobs 个线程。命令行、"
    "选项和询问都与 wtree 相同（见 wtree(1)）；不给 LEVELS CHILDREN ROOT 时在进程 0 "
    "的标准输入上询问，但不设置控制台的大小、标题和颜色。\n"
    "进程 0 读取命令行并判断这棵树：用法错误、--dry-run 和事先的检查都只在进程 0 上决定。进程 0 "
    "生成分叉处以上的各层，然后每个进程生成编号 i 满足 i mod 进程数 = 自己编号的子树（按深度优先"
    "编号）。各进程把失败的个数和第一个失败发给进程 0，由进程 0 给出唯一的报告，与 wtree "
    "一个进程时的报告相同。\n"
    "每个进程都必须在 ROOT 的同一路径看到同一个文件系统（同一个共享挂载，如 NFS、Lustre）。"
    "开始任何工作之前，进程 0 在那里留下一个标记文件 .wtree-mpi-<32 个十六进制数字>.mark，"
    "其他进程读取它；有进程看不到时，说明是哪个进程、哪台主机和原因，每个进程都以状态 1 "
    "结束，什么也不做。所有进程读过之后，标记在第一次遍历之前删除。\n"
    "--rank-shift N 只用于 wtree-mpi：检查、校验、stat 和 rename 时，第 r 个进程处理第 r+N "
    "个进程（按进程数取模）生成的子树，这样没有哪台主机读的是它自己刚写的内容。\n";
const char mpi_statuses[] =
    "每个进程都以进程 0 的状态结束，即 wtree 的退出状态（见下）。某个进程意外终止时，mpirun "
    "结束整个作业并以非零状态退出，不会报告成功。对 mpirun 按 Ctrl-C 会立即结束所有进程，"
    "不给报告，状态非零；再次运行相同的命令即可完成。\n";
const char mpi_examples[] =
    "  mpirun -n 3 wtree-mpi 3 12 /shared/t/   本机上三个进程生成这棵树\n"
    "  mpirun --hostfile hosts -n 12 wtree-mpi --jobs 4 4 12 /mnt/lustre/run1/\n"
    "                                          hosts 每行一台主机（如 node1 slots=4），每个进程 4 "
    "个线程\n"
    "  mpirun --host node1,node2,node3 -n 3 wtree-mpi --rank-shift 1 --check 3 12 /shared/run1/\n"
    "                                          "
    "三台主机上各一个进程检查这棵树，各查别的主机生成的部分\n";

const char press_a_key[] = "按任意键退出……";

}  // namespace text
