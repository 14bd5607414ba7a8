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
const char error_prefix[] = "错误：";
const char missing[] = "缺少";
const char input_ended[] = "：输入已结束";
const char invalid[] = "无效：“";
const char not_integer[] = "”不是整数";
const char out_of_range[] = "”超出 -2147483648 到 2147483647 的范围";
const char negative[] = "”是负数，不能小于 0";
const char path_too_long[] = "路径过长：最深的目录路径有 ";
const char bytes_over_limit[] = " 字节，超过系统上限 ";
const char bytes[] = " 字节";
const char too_many[] = "目录过多：需要创建 ";
const char at_least[] = "至少 ";
const char only_inodes_left[] = " 个目录，但文件系统只剩 ";
const char inodes[] = " 个可用的索引节点";
const char failed_count[] = "有 ";
const char failed_first[] = " 个目录未能创建，第一个是 ";
const char reason_sep[] = "：";
const char progress_dirs[] = " 个目录 ";
const char progress_rate[] = " 个/秒 剩余 ";
const char progress_seconds[] = " 秒";
const char interrupted_made[] = "已中断：已生成 ";
const char interrupted_of[] = " 个目录（共 ";
const char interrupted_end[] = " 个），再次运行相同的回答即可完成";

}  // namespace text
