/*
 * Holds command descriptions, help labels and two messages as constant arrays, kept apart from the
 * code that prints them.
 */
#include "texts.h"

namespace cli_text {

const char description[] =
    "jami: 文本与文件的信封格式 (无密钥的混淆, 每轮带奇偶校验; 不能用来保密)";
const char encrypt[] = "把输入文件加密为输出文件 (- 表示标准输入或标准输出)";
const char decrypt[] = "把加密文件解密为输出文件 (- 表示标准输入或标准输出)";
const char check[] = "检查文件能否解密: 不输出任何内容, 能解密时退出状态为 0, 否则为 1";
const char encrypt_hex[] = "把标准输入的全部字节加密为一行十六进制文本";
const char decrypt_hex[] = "把标准输入的十六进制文本解密为原来的字节";
const char selftest[] = "运行加密解密自检";
const char input[] = "输入文件";
const char output[] = "输出文件";
const char file[] = "要检查的文件";
const char help[] = "显示帮助并退出";
const char version[] = "显示版本并退出";
const char usage[] = "用法";
const char options[] = "选项";
const char positionals[] = "参数";
const char subcommand[] = "子命令";
const char subcommands[] = "子命令";
// The one template here: %1 takes the description of what is wrong with the command line.
const char usage_error[] = "用法错误: %1";
const char stdin_empty[] = "输入为空";

}  // namespace cli_text
