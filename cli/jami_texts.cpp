#include "jami_texts.h"

namespace cli_text {

const char description[] =
    "jami: 文本与文件的信封格式 (无密钥的混淆, 每轮带奇偶校验; 不能用来保密)";
const char encrypt[] = "把输入文件加密为输出文件 (- 表示标准输入或标准输出)";
const char decrypt[] = "把加密文件解密为输出文件 (- 表示标准输入或标准输出)";
const char check[] =
    "检查文件 (- 表示标准输入) 能否解密: 不输出任何内容, 能解密时退出状态为 0, 否则为 1";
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
const char usage_error[] = "用法错误: %1";
const char missing_command[] = "缺少子命令";
const char unknown_command[] = "没有这个子命令: %1";
const char unknown_option[] = "没有这个选项: %1";
const char missing_argument[] = "缺少参数 %1";
const char unexpected_argument[] = "多余的参数: %1";
const char switch_value[] = "选项 %1 不带值";
const char value_count[] = "选项的值的个数不对 (选项重复或缺少值)";
const char wrong_value[] = "选项的值不对";
const char unreadable[] = "无法识别的命令行";
const char failure[] = "出错: %1";
const char help_statuses[] = "退出状态:";
const char statuses[] =
    "  encrypt, decrypt  0 已写入输出, 1 失败 (信息在标准错误上)\n"
    "  check             0 能解密, 1 不能解密或无法读取\n"
    "  encrypt-hex       0 已输出, 1 输入为空或失败\n"
    "  decrypt-hex       0 已输出, 1 不是有效的加密文本或失败\n"
    "  selftest          0 全部通过, 1 有未通过的测试\n"
    "  所有子命令        2 用法错误";
const char statuses_files[] = "退出状态: 0 已写入输出, 1 失败 (信息在标准错误上), 2 用法错误";
const char statuses_check[] = "退出状态: 0 能解密, 1 不能解密或无法读取, 2 用法错误";
const char statuses_encrypt_hex[] = "退出状态: 0 已输出, 1 输入为空或失败, 2 用法错误";
const char statuses_decrypt_hex[] = "退出状态: 0 已输出, 1 不是有效的加密文本或失败, 2 用法错误";
const char statuses_selftest[] = "退出状态: 0 全部通过, 1 有未通过的测试, 2 用法错误";
const char stdin_empty[] = "输入为空";

const char cannot_open_input[] = "无法打开输入文件: %1: %2";
const char cannot_read_input[] = "无法读取输入文件: %1: %2";
const char input_empty[] = "输入文件为空";
const char tampered[] = "文件可能已被篡改或不是有效的加密文件";
const char not_a_cipher_text[] = "无法解密: 不是有效的加密文本";
const char cannot_open_output[] = "无法打开输出文件: %1: %2";
const char cannot_write_output[] = "无法写入输出文件: %1: %2";
const char cannot_make_scratch[] = "无法创建临时文件: %1: %2";
const char encrypt_error[] = "加密文件时出错: %1";
const char decrypt_error[] = "解密文件时出错: %1";

const char progress_bytes[] = "%1: %2 MiB";
const char progress_rate[] = "%1: %2 MiB, %3 MiB/秒";
const char progress_of[] = "%1: %2/%3 MiB";
const char progress_of_rate[] = "%1: %2/%3 MiB, %4 MiB/秒, 剩余 %5 秒";
const char phase_reading[] = "读取";
const char phase_pass[] = "第 %1/%2 遍";
const char phase_writing[] = "写入";

const char man_manual[] = "用户命令";
const char man_language[] = "zh";
const char man_name[] = "名称";
const char man_synopsis[] = "概述";
const char man_description[] = "描述";
const char man_options[] = "选项";
const char man_commands[] = "子命令";
const char man_exit_status[] = "退出状态";
const char man_see_also[] = "参见";
const char man_summary[] =
    "文本与文件的信封格式 (无密钥的混淆, 不能用来保密): 加密, 解密, 检查和自检";

}  // namespace cli_text
