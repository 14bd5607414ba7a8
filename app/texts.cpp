/*
 * Defines the program's Chinese wording as constant arrays, with numbered places for values filled
 * in elsewhere. The header must be included: its extern declarations give these const arrays
 * external linkage, without which other sources could not link to them.
 */
#include "app/texts.h"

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
// The result stands in for a plain count as another message's %1.
const char at_least[] = "至少 %1";

const char ellipsis[] = "…";

const char not_made[] = "错误：有 %1 个目录未能创建，第一个是 %2：%3";

// The % after %3 is the percent sign itself, as in "5/20 个目录 25% ".
const char progress[] = "%1/%2 个目录 %3% ";
const char progress_rate[] = "%1 个/秒 剩余 %2 秒";
const char interrupted[] = "错误：已中断：已生成 %1 个目录（共 %2 个），再次运行相同的回答即可完成";

const char cannot_write_output[] = "错误：无法写入标准输出：%1";

}  // namespace text
