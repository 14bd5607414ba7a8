/*
 * Holds the wording of the program's dialogue, errors, help, manual headings and result lines as
 * pairs, Chinese first and English second. Numbered places such as %1 stand for values, and a
 * number must mean the same value in both strings, whatever its position. Several texts are
 * fragments worded to fit into a place of another message or to follow one, so their case, spacing
 * and punctuation matter. Limits, defaults and exit statuses are written out in the prose, and
 * some recur in several texts, which have to change together.
 */
#include "wtree_texts.h"

namespace text {

const Text title{"文件", "Files"};
const Text ask_levels{"请输入你想要堆叠的层数", "Enter the number of levels to stack"};
const Text ask_children{"请输入你想要输出的文件的数量", "Enter the number of files to output"};
const Text ask_root{"请输入你想要输出的位置", "Enter the output location"};
// The same in both languages; help_dialogue quotes this prompt, so a change here has to be made
// there too.
const Text prompt{">>", ">>"};
const Text generating{"生成中...", "Generating..."};
// help_dialogue quotes this wording in both languages and must be kept in step with it.
const Text generated{"生成成功", "Generated successfully"};

// The three names are noun phrases without capitals or full stops, because they read as %1 inside
// the answer_ messages: "error: number of levels missing: end of input".
const Text levels_name{"层数", "number of levels"};
const Text children_name{"文件的数量", "number of files"};
const Text root_name{"输出位置", "output location"};

const Text answer_missing{"错误：缺少%1：输入已结束", "error: %1 missing: end of input"};
const Text answer_not_integer{"错误：%1无效：“%2”不是整数",
                              "error: invalid %1: \"%2\" is not an integer"};
// The bounds are those of a signed 32-bit integer, the type of the levels and children in Plan. An
// answer such as 3000000000 is an integer, so answer_not_integer would be untrue of it.
const Text answer_out_of_range{
    "错误：%1无效：“%2”超出 -2147483648 到 2147483647 的范围",
    "error: invalid %1: \"%2\" is outside the range -2147483648 to 2147483647"};
// Distinct from answer_out_of_range: -5 fits in 32 bits but is no number of levels. A negative
// number of children is a different case, since children_help lets it mean that nothing is made.
const Text answer_negative{"错误：%1无效：“%2”是负数，不能小于 0",
                           "error: invalid %1: \"%2\" is negative; it cannot be less than 0"};

// %1 is what the plan needs and %2 what the system allows, the order of need before limit that the
// refusals below keep too.
const Text path_too_long{
    "错误：路径过长：最深的目录路径有 %1 个字符，超过系统能处理的上限 %2 个字符",
    "error: path too long: the deepest directory path has %1 characters, more than the "
    "system's limit of %2 characters"};
// Speaks of the file system's total capacity, where deleting other files would not help;
// too_many_directories speaks of the inodes that are free now.
const Text beyond_file_system{
    "错误：目录过多：需要创建 %1 个目录，但这个文件系统最多只能容纳 %2 个",
    "error: too many directories: %1 directories are to be created, but this file system "
    "can hold at most %2"};
const Text too_many_directories{
    "错误：目录过多：需要创建 %1 个目录，但文件系统只剩 %2 个可用的索引节点",
    "error: too many directories: %1 directories are to be created, but the file system has "
    "only %2 free inodes left"};
// The need is a product left to the reader: 1000 directories (%1) of at least 4096 bytes (%2) take
// 4096000 bytes, to be compared with the free bytes in %3.
const Text too_little_space{
    "错误：空间不足：需要创建 %1 个目录，每个目录至少占用 %2 字节，但文件系统只剩 %3 字节",
    "error: not enough space: %1 directories are to be created, each taking at least %2 "
    "bytes, but the file system has only %3 bytes left"};
// A fragment that can take a number's place in another message when just a lower bound is known,
// as with a saturating count in TreeSize. It therefore has no "error:" and no full stop.
const Text at_least{"至少 %1", "at least %1"};
// The number of files takes %2, which moves the limit to %3; in beyond_file_system the limit is
// %2. The two texts can't be swapped without changing the values passed.
const Text beyond_file_system_files{
    "错误：目录和文件过多：需要创建 %1 个目录和 %2 个文件，但这个文件系统最多只能容纳 %3 个",
    "error: too many directories and files: %1 directories and %2 files are to be created, "
    "but this file system can hold at most %3"};
// The counterpart of too_many_directories for a plan with files. Directories and files are named
// together because both use up inodes: 1110 directories and 4000 files need 5110.
const Text too_many_items{
    "错误：目录和文件过多：需要创建 %1 个目录和 %2 个文件，但文件系统只剩 %3 个可用的索引节点",
    "error: too many directories and files: %1 directories and %2 files are to be created, "
    "but the file system has only %3 free inodes left"};
// Compares with the size of the whole file system, while too_little_space_files compares with what
// is free. In both, %1 is the need of the whole tree, not of one directory as %2 is in
// too_little_space.
const Text space_beyond_file_system{
    "错误：空间不足：这棵树至少占用 %1 字节，但这个文件系统总共只有 %2 字节",
    "error: not enough space: the tree takes at least %1 bytes, but this file system holds "
    "only %2 bytes in all"};
const Text too_little_space_files{
    "错误：空间不足：这棵树至少占用 %1 字节，但文件系统只剩 %2 字节",
    "error: not enough space: the tree takes at least %1 bytes, but the file system has only "
    "%2 bytes left"};
// About one file's size and not the sum, so it can be true even where there is plenty of free
// space.
const Text file_too_large{
    "错误：文件过大：每个文件 %1 字节，但这个文件系统的单个文件最多只能有 %2 字节",
    "error: file too large: each file has %1 bytes, but a single file on this file system "
    "can have at most %2 bytes"};

// %1 is the place and %2 the reason; unlike not_made, it carries no count.
const Text cannot_make_there{"错误：无法创建 %1：%2", "error: cannot create %1: %2"};

// One character in Chinese but three in English, so its length must not be taken as fixed.
const Text ellipsis{"…", "..."};

// %2 is left out on purpose of numbering: the first path is %3 and the reason %4 here as in
// not_made_files, where %2 is the number of files. The same four values thus suit both texts.
const Text not_made{"错误：有 %1 个目录未能创建，第一个是 %3：%4",
                    "error: %1 directories could not be created; the first is %3: %4"};
const Text not_made_files{
    "错误：有 %1 个目录和 %2 个文件未能创建，第一个是 %3：%4",
    "error: %1 directories and %2 files could not be created; the first is %3: %4"};

// The second percent sign after %3 is printed as it is, and the trailing space separates this text
// from whatever follows it on the line: "50/200 directories 25% ".
const Text progress{"%1/%2 个目录 %3% ", "%1/%2 directories %3% "};
const Text progress_files{"%1/%2 个目录和文件 %3% ", "%1/%2 directories and files %3% "};
// Worded to continue a progress text, whose trailing space does the separating. With 150 items to
// go at 50 a second it reads "50/s, 3 s left".
const Text progress_rate{"%1 个/秒 剩余 %2 秒", "%1/s, %2 s left"};
// Says "the same answers" because it suits a run that asked its questions; interrupted_files says
// "the same command". A second run can finish the tree because a directory that is found counts as
// dealt with, just as a new one does.
const Text interrupted{
    "错误：已中断：已生成 %1 个目录（共 %2 个），再次运行相同的回答即可完成",
    "error: interrupted: %1 of %2 directories made; run again with the same answers to "
    "finish"};

const Text interrupted_files{
    "错误：已中断：已生成 %1 个目录和文件（共 %2 个），再次运行相同的命令即可完成",
    "error: interrupted: %1 of %2 directories and files made; run the same command again to "
    "finish"};

// A failure of its own kind: the tree may be complete, yet the exit status is 1, as the list in
// statuses says.
const Text cannot_write_output{"错误：无法写入标准输出：%1",
                               "error: cannot write to standard output: %1"};

// Adjacent literals are joined with nothing between them, so an English piece that breaks between
// words must end with a space. Chinese needs none.
const Text description{
    "wtree：生成一棵完整的目录树：根目录下每一层的每个目录都有相同数量的子目录 w1、w2、……，"
    "叶子目录里可以再放文件",
    "wtree: make a full tree of directories: on every level below the root, every directory "
    "has the same number of subdirectories w1, w2, ..., and the leaf directories can hold "
    "files as well"};
const Text help_usage{"用法：%1", "Usage: %1"};
// %1 is the name the program is called by. The three arguments share one pair of brackets because
// they are given all together or not at all, the rule positionals_incomplete reports. By the usual
// convention "--" ends the options, so a later argument may start with a hyphen.
const Text usage_line{"%1 [选项] [--] [LEVELS CHILDREN ROOT]",
                      "%1 [OPTIONS] [--] [LEVELS CHILDREN ROOT]"};
const Text help_arguments{"参数：", "Arguments:"};
const Text help_options{"选项：", "Options:"};
// Zero is a valid number with a meaning of its own: the root alone is made, and it then counts as
// the leaf that gets the files.
const Text levels_help{
    "层数：根目录下的层数（0 或更大的整数；0 只生成根目录本身）",
    "number of levels below the root (an integer, 0 or more; 0 makes only the root itself)"};
// Zero or less is accepted and makes nothing, not even the root, unless there are 0 levels.
const Text children_help{
    "每个目录的子目录数（0 或更小时什么也不生成）",
    "the number of subdirectories in each directory (0 or less makes nothing)"};
// The doubled backslash is one character in the output. The rule comes from names being put right
// after the root: "out/" gives out/w1, but "out" gives outw1 beside it.
const Text root_help{
    "输出位置：以 \\ 或 / 结尾时树在它里面，否则子目录名直接接在它后面",
    "output location: when it ends in \\ or /, the tree goes inside it; otherwise the "
    "subdirectory names are appended to it directly"};
const Text files_help{"每个叶子目录里的普通文件数，文件名为 f1、f2、……（默认 0）",
                      "regular files in each leaf directory, named f1, f2, ... (default 0)"};
// The suffixes are binary, so 4K is 4096 bytes and 1M is 1048576. The parser's limits are told by
// file_size_invalid and file_size_out_of_range.
const Text file_size_help{
    "每个文件的字节数，可带后缀 K、M、G（1024 的幂，例如 4K）；写入真实数据（默认 0）",
    "bytes in each file, optionally with a suffix K, M or G (powers of 1024, e.g. 4K); real "
    "data is written (default 0)"};
// The range 1 to 256 and the word auto are repeated in jobs_invalid and jobs_env_invalid; a new
// limit has to go into all three, in both languages.
const Text jobs_help{
    "同时工作的线程数（1 到 256，或 auto：边做边量，选最快的；默认 1，或环境变量 WTREE_JOBS "
    "的值）；每个线程负责整棵子树",
    "threads working at once (1 to 256, or auto: measure while working and pick the fastest; "
    "default 1, or the value of the environment variable WTREE_JOBS); each thread takes "
    "whole subtrees"};
const Text sparse_help{"文件只设定大小而不写入数据（稀疏文件）",
                       "only set each file's size, writing no data (sparse files)"};
// The statuses 0 and 2 given here match those in the statuses text: a tree that can't be made is
// reported like a wrong argument, since nothing has been created in either case.
const Text dry_run_help{
    "什么也不创建：显示将要创建的目录数、文件数和字节数，最深路径的长度，文件系统的可用索引节点"
    "和空间，以及能否生成（能：退出状态 0；不能：2）；输出位置是文件、失效的链接或不可写的目录时"
    "也说不能生成",
    "create nothing: show how many directories, files and bytes would be created, the length "
    "of the deepest path, the file system's free inodes and space, and whether the tree can "
    "be made (yes: exit status 0; no: 2); an output location that is a file, a broken link "
    "or a directory that cannot be written also means it cannot be made"};
// Describes the line whose wording is the summary text; without the option, a successful run with
// all three arguments prints nothing.
const Text verbose_help{
    "成功时在标准输出显示一行摘要：这次生成了多少目录和文件、已经存在多少，用了多长时间",
    "on success, show a one-line summary on standard output: how many directories and files "
    "this run made, how many were there already, and how long it took"};
const Text help_help{"显示帮助并退出", "show this help and exit"};
const Text version_help{"显示版本并退出", "show the version and exit"};
// Quotes the prompt and the generated text word for word, with the quotes escaped in English. It
// ends with a line break, as the longer help paragraphs do and the help of single options doesn't.
const Text help_dialogue{
    "不给 LEVELS CHILDREN ROOT 时，wtree 依次询问层数、子目录数和输出位置（从标准输入读取，"
    "每个问题后是提示符 >>），最后显示“生成成功”；选项照样生效。三个参数都给时什么也不问，"
    "成功时什么也不显示。\n",
    "Without LEVELS CHILDREN ROOT, wtree asks in turn for the number of levels, the number "
    "of subdirectories and the output location (read from standard input, each question "
    "followed by the prompt >>), and finally shows \"Generated successfully\"; options apply "
    "as usual. With all three arguments given, it asks nothing and on success shows "
    "nothing.\n"};
const Text help_statuses{"退出状态：\n", "Exit status:\n"};
// Printed as it stands, so the spaces set the columns: two, the status, then four. The literal is
// cut after "1" merely to keep source lines short and adds no break to the output.
const Text statuses{
    "  0    整棵树都已存在（--check：都在且都对；--remove：已删除）\n"
    "  1    "
    "有目录或文件未能创建、缺失或不对、未能删除（标准错误上一行说明个数、第一个路径和原因），"
    "或标准输出无法写入\n"
    "  2    参数或回答有误，或这棵树无法生成（路径过长、索引节点或空间不够）：什么也不创建\n",
    "  0    the whole tree exists (--check: all there and all correct; --remove: removed)\n"
    "  1    "
    "some directories or files could not be created, are missing or wrong, or could not be "
    "removed (a line above on standard error gives the count, the first path and the "
    "reason), or standard output could not be written\n"
    "  2    wrong arguments or answers, or the tree cannot be made (path too long, not enough "
    "inodes or space): nothing is created\n"};
// Makes a promise that rests on the walk: what exists is accepted and counted, so a repeated run
// goes on from there instead of failing.
const Text interrupt_note{
    "Ctrl-C 会干净地停下，已生成的部分保留，再次运行相同的命令即可完成。\n",
    "Ctrl-C stops cleanly; what has been made is kept, and running the same command again "
    "finishes it.\n"};
// The figures are measurements, not guarantees: at 0.7 to 0.8, work that takes one thread 10 s
// takes two threads about 7 to 8 s. The gain over a network comes from waiting for several creates
// at once instead of one after another.
const Text jobs_note{
    "并行：本地磁盘上多几个线程略快（实测 ext4、2 核：--jobs 2 用时约为一个线程的 0.7 到 0.8 "
    "倍，线程多于核数时几乎不再变快）；在每次创建都要经过网络的文件系统上（NFS、SMB 共享、"
    "并行文件系统），--jobs 8 或 16 可快数倍。结果与一个线程完全相同。不给参数询问时也按 "
    "WTREE_JOBS 的值并行。\n",
    "Parallel work: on a local disk a few more threads are slightly faster (measured on ext4 "
    "with 2 cores: --jobs 2 takes about 0.7 to 0.8 times as long as one thread, and more "
    "threads than cores hardly help); on file systems where every create goes over the "
    "network (NFS, SMB shares, parallel file systems), --jobs 8 or 16 can be several times "
    "faster. The result is exactly the same as with one thread. When no arguments are "
    "given and wtree asks for them, it too uses the number of threads in WTREE_JOBS.\n"};
// The first variable that is set decides and later ones are not looked at: LC_ALL=zh_CN.UTF-8 with
// LANG=en_US.UTF-8 gives Chinese. The C and POSIX locales also mean Chinese, which differs from
// what many programs do.
const Text language_note{
    "语言：默认为中文。LC_ALL、LC_MESSAGES、LANG 中第一个设了值的指定中文以外的语言时（如 "
    "LANG=en_US.UTF-8，不必装有这个 locale）用英文；LANGUAGE（如 en:zh_CN）把别的语言排在中文"
    "之前时也用英文（C 和 POSIX 下除外）。C、POSIX、C.UTF-8 和 zh_* 都用中文。\n",
    "Language: Chinese by default; English when the first of LC_ALL, LC_MESSAGES and LANG that "
    "is set names another language (such as LANG=en_US.UTF-8, whether or not that locale is "
    "installed), or when LANGUAGE (such as en:zh_CN) puts another language before Chinese (not "
    "in the C or POSIX locale). C, POSIX, C.UTF-8 and zh_* give Chinese.\n"};
const Text help_examples{"示例：\n", "Examples:\n"};
// The spaces line the explanations up in one column, so a longer command needs them adjusted in
// both languages. The 12 directories of the first example are 3 on the first level and 9 on the
// second. In the second, 3 levels of 10 give 1000 leaves and so 4000 files.
const Text examples{
    "  wtree 2 3 out/                           生成 out/ 和其中的 12 个目录\n"
    "  wtree --files 4 --file-size 4K 3 10 t/   再在每个叶子目录里放 4 个 4 KiB 的文件\n"
    "  wtree --dry-run 10 5 t/                  只显示计划和能否生成\n"
    "  wtree --jobs 16 3 12 /mnt/nfs/t/         在网络文件系统上用 16 个线程生成\n"
    "  wtree --verify --files 4 --file-size 4K 3 10 t/   检查树是否完整，并核对每个文件的数据\n"
    "  wtree --remove 3 10 t/                   删除这棵树（根目录 t/ 保留）\n"
    "  wtree --phases make,check,remove --iterations 3 --json r.json 3 10 t/\n"
    "                                           三个阶段各计时三遍，输出速率表和 JSON 结果文件\n",
    "  wtree 2 3 out/                           make out/ and the 12 directories in it\n"
    "  wtree --files 4 --file-size 4K 3 10 t/   also put 4 files of 4 KiB in each leaf "
    "directory\n"
    "  wtree --dry-run 10 5 t/                  only show the plan and whether it can be made\n"
    "  wtree --jobs 16 3 12 /mnt/nfs/t/         make it with 16 threads on a network file "
    "system\n"
    "  wtree --verify --files 4 --file-size 4K 3 10 t/   check that the tree is whole "
    "and verify each file's data\n"
    "  wtree --remove 3 10 t/                   remove the tree (the root t/ is kept)\n"
    "  wtree --phases make,check,remove --iterations 3 --json r.json 3 10 t/\n"
    "                                           time each of the three phases three times; "
    "write a table of rates and a JSON results file\n"};
// A tail for an error message: the English starts with a space, while the full-width bracket in
// Chinese brings its own.
const Text see_help{"（用法见 %1 --help）", " (see %1 --help)"};
const Text unexpected_argument{"错误：无法识别的参数“%1”", "error: unrecognized argument \"%1\""};
// For a value joined to an option that is a plain switch; %1 is the option and %2 the unwanted
// value, quoted so that an empty one still shows.
const Text option_takes_no_value{"错误：选项“%1”不带值，这里给了“%2”",
                                 "error: option \"%1\" takes no value, but \"%2\" was given"};
const Text option_missing_value{"错误：选项“%1”缺少值", "error: option \"%1\" needs a value"};
const Text option_repeated{"错误：选项“%1”只能给一次",
                           "error: option \"%1\" can be given only once"};
const Text root_empty{"错误：输出位置（ROOT）是空的", "error: the output location (ROOT) is empty"};
// The count in %1 makes sense as 1 or 2: with none given the program asks its questions, and three
// are complete.
const Text positionals_incomplete{
    "错误：LEVELS CHILDREN ROOT 要么三个都给，要么都不给，这里只给了 %1 个",
    "error: give all three of LEVELS CHILDREN ROOT or none of them; only %1 were given"};
// Names the option as well, unlike children_name, whose English is also "number of files". Used as
// %1 of an answer_ message it gives "error: invalid number of files (--files): ...".
const Text files_name{"文件数（--files）", "number of files (--files)"};
const Text file_size_invalid{
    "错误：文件大小（--file-size）无效：“%1”不是字节数（整数，可带后缀 K、M、G）",
    "error: invalid file size (--file-size): \"%1\" is not a number of bytes (an integer, "
    "optionally with a suffix K, M or G)"};
const Text jobs_invalid{
    "错误：线程数（--jobs）无效：“%1”不是 1 到 256 之间的整数或 auto",
    "error: invalid number of threads (--jobs): \"%1\" is neither an integer from 1 to 256 "
    "nor auto"};
// Blames the environment variable and not --jobs, since the user may not have typed the value in
// this command at all.
const Text jobs_env_invalid{
    "错误：环境变量 WTREE_JOBS 无效：“%1”不是 1 到 256 之间的整数或 auto",
    "error: invalid environment variable WTREE_JOBS: \"%1\" is neither an integer from 1 to "
    "256 nor auto"};
const Text width_chosen{"（--jobs auto 选了 %1 个线程）", " (--jobs auto chose %1 threads)"};
const Text balance_chosen{"自动选定", "Chosen"};
// The limit is 2^64 - 1, the largest value of file_size in Plan, and it applies after the suffix
// is worked out: 17179869184G is 2^64 bytes, one too many, though the digits alone look harmless.
const Text file_size_out_of_range{
    "错误：文件大小（--file-size）无效：“%1”超过 18446744073709551615 字节",
    "error: invalid file size (--file-size): \"%1\" is more than 18446744073709551615 bytes"};

// The plan_ texts are the lines of a dry run. For 3 levels of 10 with 4 files of 4K they would
// tell of 1110 directories (10 + 100 + 1000), 4000 files of 4096 bytes and 16384000 bytes of data.
const Text plan_directories{"目录：%1 个", "Directories: %1"};
const Text plan_files{"文件：%1 个，每个 %2 字节", "Files: %1, %2 bytes each"};
// Says outright that no data is written, because the size of a sparse file is not the space it
// takes.
const Text plan_files_sparse{"文件：%1 个，每个 %2 字节（稀疏，不写数据）",
                             "Files: %1, %2 bytes each (sparse, no data written)"};
const Text plan_data{"数据：%1 字节", "Data: %1 bytes"};
const Text plan_deepest{"最深的路径：%1 个字符", "Deepest path: %1 characters"};
// A lower bound, as what a file system needs for its own records can come on top.
const Text plan_space_needed{"至少占用：%1 字节", "Space needed: at least %1 bytes"};
const Text plan_free_inodes{"可用索引节点：%1 个", "Free inodes: %1"};
const Text plan_free_space{"可用空间：%1 字节", "Free space: %1 bytes"};
// The verdict of a dry run, exit status 0; plan_refused goes with status 2.
const Text plan_fits{"可以生成", "Can be made"};
const Text plan_refused{"不能生成", "Cannot be made"};

// Keeps what this run made (%1 to %3) apart from what was there before (%4, %5). On a second run
// over a whole tree the first numbers are 0 and the others hold the full counts.
const Text summary{
    "已生成 %1 个目录和 %2 个文件（%3 字节数据），已存在 %4 个目录和 %5 个文件，用时 %6 秒",
    "Made %1 directories and %2 files (%3 bytes of data); %4 directories and %5 files were "
    "there already; took %6 seconds"};

// A wrong kind counts as a fault and not just a missing name: a file where a directory belongs, or
// a file of another size, leads to status 1.
const Text check_help{
    "不创建，只检查：计划中的目录和文件都在吗（目录是目录，文件是普通文件且大小正确）；"
    "每个目录只读一次目录列表；全都在：退出状态 0，否则 1",
    "create nothing, only check: are the planned directories and files all there "
    "(directories are directories, files are regular files of the right size); each "
    "directory's listing is read only once; all there: exit status 0, otherwise 1"};
// Finds changed contents that --check can't see, since a damaged file may still have the right
// name, kind and size; the price is reading all the data.
const Text verify_help{
    "同 --check，并读出每个文件，逐字节核对 wtree 写入的数据",
    "as --check, and also read each file and compare it byte for byte with the data wtree "
    "writes"};
// Deepest first is a must, because a directory can be removed only when it is empty. The same rule
// explains why an entry outside the plan keeps its directory, and thereby the directories above
// it, in place.
const Text remove_help{
    "删除计划中的树：只删 wtree 起的名字（w1…、f1…），从最深处开始，从不跟随符号链接；"
    "目录里有计划之外的条目时保留该目录并报告（退出状态 1）；根目录本身保留",
    "remove the planned tree: only the names wtree gives (w1..., f1...), deepest first, "
    "never following symbolic links; a directory holding entries outside the plan is kept "
    "and reported (exit status 1); the root itself is kept"};
// The order is part of the interface: a later phase works on what an earlier one left. make stands
// for mkdir and create together, and remove for unlink and rmdir. phases_invalid repeats this
// list, so a new phase has to be added to both.
const Text phases_help{
    "依次运行这些阶段并计时，如 make,stat,rename,check,remove（任选，按此顺序；stat 逐个查看条目，"
    "rename 把每个叶子改名再改回；verify 代替 check 时也读数据），"
    "或像元数据基准那样一个阶段只做一种操作：mkdir,create,stat,read,unlink,rmdir（mkdir 只建目录，"
    "create 在已有的叶子目录里建文件，read 读回每个文件并比对，unlink 只删文件，rmdir 只删目录），"
    "最后输出一张表：每个阶段的条目数、字节数、秒数和速率（最低、平均、最高）",
    "run these phases in turn and time them, e.g. make,stat,rename,check,remove (any of "
    "them, in this order; stat looks at the entries one by one, rename renames each leaf and "
    "back; verify in place of check also reads the data), "
    "or one kind of operation a phase, as metadata benchmarks time them: "
    "mkdir,create,stat,read,unlink,rmdir (mkdir makes the directories only, create the files "
    "in the leaves that are there, read reads every file back and compares it, unlink removes "
    "the files only, rmdir the directories only), "
    "then print a table: each phase's entries, bytes, seconds and rate (lowest, mean, "
    "highest)"};
// The phases are gone through as a group: make,remove with 2 iterations runs make, remove, make,
// remove, not make twice in a row.
const Text iterations_help{"与 --phases 同用：各阶段依次重复 N 遍（默认 1）",
                           "with --phases: go through the phases N times (default 1)"};
const Text order_help{
    "与 --phases 同用：stat 阶段的次序，depth（深度优先，默认）或 random",
    "with --phases: the order of the stat phase, depth (depth-first, the default) or random"};
// A fixed default, and not one drawn from the clock, keeps two runs with --order random
// comparable.
const Text seed_help{
    "与 --order random 同用：随机次序的种子（默认 0；同一种子次序相同）",
    "with --order random: the seed of the random order (default 0; the same seed gives the "
    "same order)"};
// The sum wraps around at the number of ranks: of 4 ranks with a shift of 1, rank 3 works on what
// rank 0 made. It affects phases that look at an existing tree, so a host isn't served from its
// own cache.
const Text rank_shift_help{
    "只用于 wtree-mpi：检查、校验、stat、rename 和 read 时，第 r 个进程处理第 r+N 个进程生成的子树",
    "wtree-mpi only: for check, verify, stat, rename and read, process r works on the subtrees "
    "that process r+N made"};
// Timed apart from the phase, so that the cost of writing back doesn't blur the rate of the
// operations themselves.
const Text sync_help{
    "与 --phases 同用：每个阶段之后把文件系统写回磁盘（另计时间）",
    "with --phases: after each phase, write the file system back to disk (timed separately)"};
// Without it a phase may find in memory what the phase before it has just touched and measure the
// cache instead of the disk.
const Text drop_caches_help{
    "与 --phases 同用：每个阶段之前丢弃内核的页、目录项和 inode 缓存（Linux，需要 root）",
    "with --phases: before each phase, drop the kernel's page, dentry and inode caches "
    "(Linux, needs root)"};
// The command learns where the run stands from the two environment variables, so one command can
// act differently before each phase. Its failure is told by before_phase_failed.
const Text before_phase_help{
    "与 --phases 同用：每个阶段之前用 shell 运行 CMD（环境变量 WTREE_PHASE、WTREE_ITERATION）",
    "with --phases: before each phase, run CMD with the shell (environment variables "
    "WTREE_PHASE, WTREE_ITERATION)"};
// Lines are appended, so several runs can share one file; that is why a header unlike this run's
// is refused with csv_other_header.
const Text csv_help{
    "与 --phases 同用：每个阶段、每遍、每种操作一行，追加到 CSV 文件 FILE",
    "with --phases: append a line for each phase, iteration and kind of operation to the "
    "CSV file FILE"};
const Text label_help{
    "与 --phases 同用：给这次运行起名，写进结果文件和表头",
    "with --phases: name this run; the name goes into the results files and the table's "
    "title"};
// "Every second" is the default; the step is set by --live-interval, 1000 milliseconds if not
// given.
const Text live_csv_help{
    "运行中每秒把各种操作的次数和速率写入 CSV 文件 FILE",
    "while running, write each kind of operation's count and rate to the CSV file FILE "
    "every second"};
const Text live_interval_help{
    "与 --live-csv 或 --svg 同用：每 MS 毫秒取一次样（默认 1000）",
    "with --live-csv or --svg: take a sample every MS milliseconds (default 1000)"};
const Text svg_help{
    "与 --phases 同用：把这次运行画成 SVG 图（各操作的速率随时间变化、延迟的百分位）",
    "with --phases: draw this run as an SVG picture (each operation's rate over time, the "
    "latencies' percentiles)"};
const Text no_latency_help{"不测每次系统调用的延迟（只计次数）",
                           "do not measure the latency of each system call (count only)"};
// Zero turns the watching off and is no limit of zero seconds. It is said once per standstill and
// once more when work goes on, so a long wait doesn't fill standard error.
const Text stall_after_help{
    "一次遍历 SEC 秒（默认 60，0 为不看）毫无进展时，在标准错误上说一次：哪个阶段、哪个进程和主机、"
    "各线程停在哪个目录；有了进展再说一次",
    "When a walk makes no progress at all for SEC seconds (default 60, 0 to not watch), say once "
    "on standard error which phase, which rank and host, and which directory each thread is "
    "stuck in; say again once it moves on"};
// Needs the watching that --stall-after 0 turns off; stall_abort_unwatched refuses the two
// together.
const Text stall_abort_help{
    "毫无进展时不再等待：停下遍历，保留已测的结果，以状态 1 结束",
    "When there is no progress, do not wait: stop the walk, keep the results measured so far, "
    "and exit with status 1"};
const Text json_help{
    "与 --phases 同用：把命令行、计划、机器、文件系统和每个阶段每一遍的结果写成 JSON 文件",
    "With --phases: write the command line, plan, machine, file system and the results of every "
    "iteration of every phase to a JSON file"};
// These four each choose what the run does, so two of them would contradict one another. Checking
// and removing within one run is done by naming both as phases.
const Text one_operation{"错误：--check、--verify、--remove、--phases 只能给一个",
                         "error: give only one of --check, --verify, --remove, --phases"};
const Text needs_phases{"错误：选项“%1”要与 --phases 同用", "error: option \"%1\" needs --phases"};
// %1 and %2 are the two options and %3 the file they share; two kinds of results written to one
// file would spoil each other.
const Text same_results_file{"错误：选项“%1”和“%2”给了同一个文件 %3",
                             "error: options \"%1\" and \"%2\" name the same file %3"};
const Text needs_files{"错误：选项“%1”要与 --files 同用", "error: option \"%1\" needs --files"};
const Text rank_shift_invalid{
    "错误：进程偏移（--rank-shift）无效：“%1”不是非负整数",
    "error: invalid rank shift (--rank-shift): \"%1\" is not a non-negative integer"};
// Says that the option can't be used here at all, and names the kernel file and the right that it
// needs. drop_caches_failed is about a drop that did not work.
const Text cannot_drop_caches{
    "错误：--drop-caches 不可用：要以 root 在 Linux 上运行（写 /proc/sys/vm/drop_caches）：%1",
    "error: --drop-caches is not available: it needs root on Linux (it writes "
    "/proc/sys/vm/drop_caches): %1"};
const Text drop_caches_failed{"错误：无法丢弃内核的缓存：%1",
                              "error: cannot drop the kernel's caches: %1"};
const Text sync_failed{"错误：无法把文件系统写回磁盘：%1",
                       "error: cannot flush the file system to disk: %1"};
// Like cannot_drop_caches, about the option being unusable on this machine or for this user, while
// sync_failed tells of a flush that went wrong.
const Text cannot_sync{
    "错误：--sync 不可用：要能把整个卷写回磁盘（Windows 上要以管理员身份运行）：%1",
    "error: --sync is not available: it must be able to flush the whole volume to disk (on "
    "Windows, run as administrator): %1"};
// %1 is the phase the command was to run before, %2 the iteration and %3 the command's own exit
// status. A command that never ran has no status and gets before_phase_not_started.
const Text before_phase_failed{
    "错误：--before-phase 的命令在 %1 第 %2 遍之前以状态 %3 结束",
    "error: before %1, iteration %2, the --before-phase command exited with status %3"};
const Text before_phase_not_started{"错误：--before-phase 的命令无法启动：%1",
                                    "error: cannot start the --before-phase command: %1"};
// Has no "error:" in front, as it tells what was done with the command: it had its signal, was
// given %1 seconds to end and was then killed.
const Text before_phase_forced{
    "--before-phase 的命令在收到信号后 %1 秒内未结束，已被强行结束",
    "the --before-phase command did not exit within %1 seconds of its signal and was killed"};
// Starts with two spaces because it is added to the end of a phase's line, like
// phase_line_interrupted.
const Text phase_line_sync{"  同步 %1 秒", "  sync %1 s"};
const Text needs_order{"错误：选项“%1”要与 --order 同用", "error: option \"%1\" needs --order"};
const Text order_invalid{"错误：次序（--order）无效：“%1”应是 depth 或 random",
                         "error: invalid order (--order): \"%1\" must be depth or random"};
// The range is that of an unsigned 64-bit number, so a negative seed is refused rather than
// wrapped to a large one.
const Text seed_invalid{
    "错误：种子（--seed）无效：“%1”不是 0 到 18446744073709551615 之间的整数",
    "error: invalid seed (--seed): \"%1\" is not an integer from 0 to 18446744073709551615"};
const Text needs_live_csv{"错误：选项“%1”要与 --live-csv 同用",
                          "error: option \"%1\" needs --live-csv"};
// The bounds are in milliseconds: 10 means a hundred samples a second, 3600000 one an hour.
const Text live_interval_invalid{
    "错误：间隔（--live-interval）无效：“%1”不是 10 到 3600000 之间的毫秒数",
    "error: invalid interval (--live-interval): \"%1\" is not a number of milliseconds from 10 "
    "to 3600000"};
// The questions lead to making a tree and nothing else, so any other operation must have its three
// values on the command line.
const Text operation_needs_values{
    "错误：检查、删除和计时阶段要在命令行给出 LEVELS CHILDREN ROOT",
    "error: checking, removing and timed phases need LEVELS CHILDREN ROOT on the command line"};
const Text dry_run_alone{"错误：--dry-run 只能用于生成或 --remove",
                         "error: --dry-run works only with making or --remove"};
// Covers a wrong name, a wrong order and a repetition alike, with %1 quoting what was given:
// "check,make" fails for its order and "stat,stat" for the repetition. check and verify are
// alternatives for one place in the list.
const Text phases_invalid{
    "错误：阶段（--phases）无效：“%1”应是 mkdir、create（或合为 make）、stat、rename、check（或 "
    "verify）、"
    "read、unlink、rmdir（或合为 remove）中的几个，用逗号分隔，按此顺序，各一次",
    "error: invalid phases (--phases): \"%1\" must be some of mkdir, create (or both as make), "
    "stat, rename, check (or verify), read, unlink, rmdir (or both as remove), separated by "
    "commas, in this order, each at most once"};
// 86400 seconds is one day. Zero is inside the range because it has a meaning, not to watch.
const Text stall_after_invalid{
    "错误：时间（--stall-after）无效：“%1”不是 0 到 86400 之间的秒数",
    "error: invalid time (--stall-after): \"%1\" is not a number of seconds from 0 to 86400"};
const Text stall_abort_unwatched{
    "错误：--stall-abort 要看进展，不能与 --stall-after 0 同用",
    "error: --stall-abort needs progress watched and cannot be used with --stall-after 0"};
// Takes the same five values as stall_stopping: the walk, the seconds, the rank, the host and the
// places. It is a warning, as the walk goes on waiting; stall_stopping is an error, because the
// walk is being ended.
const Text stalled{
    "警告：%1 已有 %2 秒毫无进展（进程 %3，主机 %4），线程停在：%5",
    "warning: %1 has made no progress for %2 seconds (rank %3, host %4); threads stuck in: %5"};
const Text stall_stopping{
    "错误：%1 已有 %2 秒毫无进展（进程 %3，主机 %4），线程停在：%5；按 --stall-abort 停下",
    "error: %1 has made no progress for %2 seconds (rank %3, host %4); threads stuck in: %5; "
    "stopping it as --stall-abort asks"};
const Text stall_resumed{"%1 又有进展了（停了 %2 秒）",
                         "%1 is making progress again (after %2 seconds without)"};
// A thread blocked in a system call can't notice a request to stop, so after %1 seconds of waiting
// the process is ended around it.
const Text stall_stuck{
    "错误：停下的线程 %1 秒内没有从系统调用返回，直接结束进程",
    "error: the stopped threads did not return from a system call within %1 seconds; ending "
    "the process"};
const Text stall_stopped{"错误：%1 毫无进展，已停下（--stall-abort）",
                         "error: %1 made no progress and was stopped (--stall-abort)"};
// Fits the place of the directories in stalled when there are none to name: a process that has
// finished its own part may just be waiting for others.
const Text stall_nowhere{"（本进程没有线程在遍历：在等其他进程）",
                         "(no thread of this process is walking: waiting for the other ranks)"};
// Goes between the items of a list, such as directories in which threads are stuck. The Chinese
// mark needs no space after it.
const Text stall_separator{"、", ", "};
const Text iterations_invalid{
    "错误：遍数（--iterations）无效：“%1”不是 1 到 1000000 之间的整数",
    "error: invalid number of iterations (--iterations): \"%1\" is not an integer from 1 to "
    "1000000"};
// Missing and wrong entries share one count; the reason in %4 tells which it is for the first of
// them.
const Text not_whole{
    "错误：有 %1 个目录和 %2 个文件缺失或不对，第一个是 %3：%4",
    "error: %1 directories and %2 files are missing or wrong; the first is %3: %4"};
// This and the three texts after it are reasons without capital or "error:", worded to stand after
// the colon at the end of a message like not_whole.
const Text not_regular{"不是普通文件", "not a regular file"};
// Found size first, planned size second: "its size is 100 bytes, it should be 4096 bytes".
const Text wrong_size{"大小是 %1 字节，应为 %2 字节",
                      "its size is %1 bytes, it should be %2 bytes"};
// Gives the position of the first difference; bytes after it may or may not match.
const Text wrong_data{"从第 %1 字节起与 wtree 写入的数据不同",
                      "differs from the data wtree wrote, from byte %1 on"};
// Stopping matters most when removing: going on by name in a directory that was swapped could
// touch entries that are not the tree's.
const Text moved{"遍历途中这个目录被移走或替换，已停止",
                 "this directory was moved or replaced during the walk; stopped"};
const Text checked{
    "已检查：%1 个目录和 %2 个文件都在，另有 %3 个计划之外的条目，用时 %4 秒",
    "Checked: all %1 directories and %2 files are there, plus %3 entries outside the plan, in "
    "%4 seconds"};
// %5, the bytes read, stands before %3 and %4 so that the numbers shared with checked keep their
// meaning: %3 the extra entries, %4 the seconds.
const Text verified{
    "已检查：%1 个目录和 %2 个文件都在，数据都对（读了 %5 字节），另有 %3 个计划之外的条目，"
    "用时 %4 秒",
    "Checked: all %1 directories and %2 files are there and their data is right (%5 bytes "
    "read), plus %3 entries outside the plan, in %4 seconds"};
// Covers both halves of the rename: an entry that got its new name but not its old one back has
// failed too.
const Text not_renamed{
    "错误：有 %1 个目录和 %2 个文件未能改名再改回，第一个是 %3：%4",
    "error: %1 directories and %2 files could not be renamed and renamed back; the first is "
    "%3: %4"};
const Text not_removed{
    "错误：有 %1 个目录和 %2 个文件未能删除，第一个是 %3：%4",
    "error: %1 directories and %2 files could not be removed; the first is %3: %4"};
// The numbers do not follow the order of the words: %5 is the time and comes last, after %6 and
// %7, the directories and files left in place.
const Text removed{
    "已删除 %1 个目录和 %2 个文件，%3 个目录和 %4 个文件本来就不在，留下 %6 个目录和 %7 个文件，"
    "用时 %5 秒",
    "Removed %1 directories and %2 files (%3 directories and %4 files were not there), left %6 "
    "directories and %7 files, in %5 seconds"};
const Text root_left{"根目录 %1 保留", "The root directory %1 is kept"};
// "At most" because the numbers come from the plan, and some of the names may not exist.
const Text would_remove{
    "将删除：至多 %1 个目录和 %2 个文件（只删计划中的名字）",
    "Would remove: at most %1 directories and %2 files (only the names in the plan)"};
// Advises checking again, not finishing: unlike a half-made tree, a half-done check leaves nothing
// on disk to build on.
const Text interrupted_check{
    "错误：已中断：已检查 %1 个目录和文件（共 %2 个），再次运行相同的命令即可重新检查",
    "error: interrupted: %1 of %2 directories and files checked; run the same command again to "
    "check again"};
// For an interrupt that arrives between two pieces of work: %3 names the one that was completed,
// so its result isn't mistaken for a partial one.
const Text interrupted_after{
    "错误：已中断：%3 已做完（%1 个目录和文件，共 %2 个），中断在其后到达，没有再开始什么",
    "error: interrupted: %3 was done (%1 of %2 directories and files); the interrupt came after "
    "it, and nothing more was started"};
// Says "handled" and not "removed", as the number can include entries that were not there or had
// to stay.
const Text interrupted_remove{
    "错误：已中断：已处理 %1 个目录和文件（共 %2 个），再次运行相同的命令即可删完",
    "error: interrupted: %1 of %2 directories and files handled; run the same command again to "
    "finish removing"};
const Text cannot_write_results{"错误：无法写入结果文件 %1：%2",
                                "error: cannot write the results file %1: %2"};
// Stops a run that would harm its own results: making wants a directory at that path, and removing
// would take the file away with the tree.
const Text results_in_tree{
    "错误：结果文件 %1 在要处理的目录树之内（生成时那里是目录，删除时会随树删去）",
    "error: the results file %1 is inside the tree to be worked on (making puts a directory "
    "there; removing would remove it with the tree)"};
// Names the first thing to compare: column %2 holds %3 but this run writes %4. Appending
// regardless would put values under the wrong headings.
const Text csv_other_header{
    "错误：CSV 文件 %1 的表头与本次要写的不同：第 %2 列是“%3”，应为“%4”",
    "error: the header of CSV file %1 differs from the one this run writes: column %2 is "
    "\"%3\", it should be \"%4\""};
// Like cannot_write_results, but with a reason of its own, because opening a pipe or device might
// succeed and still leave no file of results.
const Text results_not_a_file{
    "错误：无法写入结果文件 %1：那里是目录、管道或设备，不是普通文件",
    "error: cannot write the results file %1: it is a directory, pipe or device, not a regular "
    "file"};

// Without the mark the ranks can't prove that they share a file system, so the run ends before any
// work.
const Text cannot_leave_mark{
    "错误：进程 0 无法在 %1 留下本次运行的标记（其他进程靠它确认看到的是同一个文件系统）：%2；"
    "什么都没有做",
    "error: rank 0 cannot leave this run's mark in %1 (the other ranks use it to confirm they "
    "see the same file system): %2; nothing was done"};
// %4 takes a reason, for which no_mark and other_mark are worded: the first for a mark that isn't
// there, the second for one with other contents, as from another run.
const Text other_file_system{
    "错误：进程 %1（主机 %2）在 %3 看到的不是进程 0 的文件系统：%4",
    "error: rank %1 (host %2) does not see rank 0's file system in %3: %4"};
const Text no_mark{"那里没有进程 0 这次留下的标记",
                   "the mark rank 0 left for this run is not there"};
const Text other_mark{"那里的标记不是进程 0 这次留下的",
                      "the mark there is not the one rank 0 left for this run"};
// Follows the rank's error with what to put right; the same path on every host is not enough if
// each has its own local directory there.
const Text nothing_done_ranks{
    "什么都没有做：每个进程都必须在 %1 看到同一个文件系统（同一个共享挂载，路径相同）",
    "Nothing was done: every rank must see the same file system in %1 (the same shared mount, "
    "at the same path)"};

// Ranks exchange data among themselves, so differing builds might read it differently; the job
// stops instead of giving doubtful results.
const Text mpi_other_build{
    "错误：进程 %1 的 wtree-mpi 与进程 0 的不是同一个版本，无法一起工作；整个作业已停止",
    "error: the wtree-mpi of rank %1 is not the same build as rank 0's, and they cannot work "
    "together; the whole job has stopped"};

// The man_ texts are the headings of the manual page; the English ones are in capitals, as is the
// custom for such pages, apart from the manual's own title here.
const Text man_manual{"用户命令", "User Commands"};
const Text man_name{"名称", "NAME"};
const Text man_synopsis{"概述", "SYNOPSIS"};
const Text man_description{"描述", "DESCRIPTION"};
const Text man_arguments{"参数", "ARGUMENTS"};
const Text man_options{"选项", "OPTIONS"};
const Text man_exit_status{"退出状态", "EXIT STATUS"};
const Text man_environment{"环境变量", "ENVIRONMENT"};
const Text man_examples{"示例", "EXAMPLES"};
const Text man_see_also{"参见", "SEE ALSO"};
// One phrase without a capital or full stop, the form a manual page's NAME section uses after the
// dash; mpi_summary has the same form.
const Text man_summary{
    "生成一棵完整的目录树，检查、删除它或给各个阶段计时",
    "make a complete tree of directories, check or remove it, or time its phases"};
const Text mpi_summary{
    "由 MPI 作业的各个进程分担，生成一棵完整的目录树，检查、删除它或给各个阶段计时",
    "make a complete tree of directories, check or remove it, or time its phases, shared among "
    "the ranks of an MPI job"};
const Text mpi_help_head{"wtree-mpi：%1", "wtree-mpi: %1"};
// %1 stands where the program and its arguments go, after mpirun and its own options. The two sets
// of options must not be mixed, as mpirun reads those before the program's name.
const Text mpi_synopsis{"mpirun [mpirun 的选项] %1", "mpirun [mpirun options] %1"};
// Paragraphs are parted by line breaks inside one literal. Rank 0 has to make the levels above the
// split first, since a subtree's walk needs its top directory to exist. The rest is dealt out by
// number: with 3 ranks, subtree 7 goes to rank 1, as 7 mod 3 is 1. The mark goes before the first
// walk, so it can't be taken for an entry outside the plan.
const Text mpi_description{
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
    "--rank-shift N 只用于 wtree-mpi：检查、校验、stat、rename 和 read 时，第 r 个进程处理第 r+N "
    "个进程（按进程数取模）生成的子树，这样没有哪台主机读的是它自己刚写的内容。\n",
    "wtree-mpi does what wtree does (makes, checks, verifies or removes a tree, or times its "
    "phases), but shares the work among the ranks of an MPI job, on one host or on many, each "
    "rank running --jobs threads. The command line, options and questions are those of wtree "
    "(see wtree(1)); without LEVELS CHILDREN ROOT it asks on rank 0's standard input, but it "
    "does not set the console's size, title or colours.\n"
    "Rank 0 reads the command line and judges the tree: usage errors, --dry-run and the checks "
    "beforehand are all decided on rank 0 alone. Rank 0 makes the levels above the split, then "
    "each rank makes the subtrees whose number i (numbered depth first) satisfies i mod ranks = "
    "its own rank. The ranks send rank 0 their count of failures and their first failure, and "
    "rank 0 gives the one report, the same as wtree's with one process.\n"
    "Every rank must see the same file system at the same path ROOT (the same shared mount, such "
    "as NFS or Lustre). Before any work, rank 0 leaves a mark file "
    ".wtree-mpi-<32 hex digits>.mark there, which the other ranks read; if a rank cannot see it, "
    "a message names the rank, its host and the reason, and every rank exits with status 1 "
    "without doing anything. Once all ranks have read it, the mark is removed before the first "
    "walk.\n"
    "--rank-shift N is for wtree-mpi only: when checking, verifying, and in stat, rename and read, "
    "rank "
    "r works on the subtrees made by rank r+N (modulo the number of ranks), so that no host "
    "reads what it has just written itself.\n"};
// Differs from interrupt_note: there Ctrl-C reaches the program, which stops and reports, but here
// mpirun ends the ranks and no report comes. Rerunning the command finishes the tree in both
// cases.
const Text mpi_statuses{
    "每个进程都以进程 0 的状态结束，即 wtree 的退出状态（见下）。某个进程意外终止时，mpirun "
    "结束整个作业并以非零状态退出，不会报告成功。对 mpirun 按 Ctrl-C 会立即结束所有进程，"
    "不给报告，状态非零；再次运行相同的命令即可完成。\n",
    "Every rank exits with rank 0's status, which is wtree's exit status (see below). If a rank "
    "dies unexpectedly, mpirun ends the whole job and exits with a nonzero status: it never "
    "reports success. Ctrl-C to mpirun ends all ranks at once, with no report and a nonzero "
    "status; run the same command again to finish.\n"};
// In the second example 12 ranks of 4 threads make 48 threads, and 12 ranks fill three hosts of 4
// slots. In the third, with a shift of 1, rank 0 checks what rank 1 made and rank 2 what rank 0
// made, which holds if the tree was made by three ranks placed the same way.
const Text mpi_examples{
    "  mpirun -n 3 wtree-mpi 3 12 /shared/t/   本机上三个进程生成这棵树\n"
    "  mpirun --hostfile hosts -n 12 wtree-mpi --jobs 4 4 12 /mnt/lustre/run1/\n"
    "                                          hosts 每行一台主机（如 node1 slots=4），每个进程 4 "
    "个线程\n"
    "  mpirun --host node1,node2,node3 -n 3 wtree-mpi --rank-shift 1 --check 3 12 /shared/run1/\n"
    "                                          "
    "三台主机上各一个进程检查这棵树，各查别的主机生成的部分\n",
    "  mpirun -n 3 wtree-mpi 3 12 /shared/t/   Three ranks on this host make the tree\n"
    "  mpirun --hostfile hosts -n 12 wtree-mpi --jobs 4 4 12 /mnt/lustre/run1/\n"
    "                                          hosts lists one host per line (such as node1 "
    "slots=4); 4 threads per rank\n"
    "  mpirun --host node1,node2,node3 -n 3 wtree-mpi --rank-shift 1 --check 3 12 /shared/run1/\n"
    "                                          "
    "One rank on each of three hosts checks the tree, each the part another host made\n"};

// Has no numbered places and no line break at its end, so the cursor stays behind the dots while
// the program waits.
const Text press_a_key{"按任意键退出……", "Press any key to exit..."};

}  // namespace text
