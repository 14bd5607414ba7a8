#include "jami_texts.h"

namespace cli_text {

const Text description{
    "jami: 文本与文件的信封格式 (无密钥的混淆, 每轮带奇偶校验; 不能用来保密)",
    "jami: an envelope format for texts and files (keyless obfuscation with a parity check "
    "on every round; not for keeping secrets)"};
const Text encrypt{"把输入文件加密为输出文件 (- 表示标准输入或标准输出)",
                   "Encrypt the input file into the output file (- for standard input or "
                   "standard output)"};
const Text decrypt{"把加密文件解密为输出文件 (- 表示标准输入或标准输出)",
                   "Decrypt the encrypted file into the output file (- for standard input or "
                   "standard output)"};
const Text check{
    "检查文件 (- 表示标准输入) 能否解密: 不输出任何内容, 能解密时退出状态为 0, 否则为 1",
    "Check whether the file (- for standard input) can be decrypted: prints nothing, exits "
    "with status 0 if it can, 1 otherwise"};
const Text encrypt_hex{"把标准输入的全部字节加密为一行十六进制文本",
                       "Encrypt all bytes of standard input into one line of hexadecimal text"};
const Text decrypt_hex{"把标准输入的十六进制文本解密为原来的字节",
                       "Decrypt hexadecimal text from standard input back into the original bytes"};
const Text selftest{"运行加密解密自检", "Run the encryption and decryption self-test"};
const Text input{"输入文件", "Input file"};
const Text output{"输出文件", "Output file"};
const Text file{"要检查的文件", "File to check"};
const Text help{"显示帮助并退出", "Show this help and exit"};
const Text version{"显示版本并退出", "Show the version and exit"};
const Text usage{"用法", "Usage"};
const Text options{"选项", "OPTIONS"};
const Text positionals{"参数", "POSITIONALS"};
const Text subcommand{"子命令", "SUBCOMMAND"};
const Text subcommands{"子命令", "SUBCOMMANDS"};
const Text usage_error{"用法错误: %1", "usage error: %1"};
const Text missing_command{"缺少子命令", "missing subcommand"};
const Text unknown_command{"没有这个子命令: %1", "no such subcommand: %1"};
const Text unknown_option{"没有这个选项: %1", "no such option: %1"};
const Text missing_argument{"缺少参数 %1", "missing argument %1"};
const Text unexpected_argument{"多余的参数: %1", "extra argument: %1"};
const Text switch_value{"选项 %1 不带值", "option %1 takes no value"};
const Text value_count{"选项的值的个数不对 (选项重复或缺少值)",
                       "wrong number of values for an option (option repeated or value missing)"};
const Text wrong_value{"选项的值不对", "invalid option value"};
const Text unreadable{"无法识别的命令行", "unrecognized command line"};
const Text failure{"出错: %1", "error: %1"};
const Text help_statuses{"退出状态:", "Exit status:"};
const Text language_note{
    "语言: 默认为中文. LC_ALL, LC_MESSAGES, LANG 中第一个设了值的指定中文以外的语言时 (如 "
    "LANG=en_US.UTF-8, 不必装有这个 locale) 用英文; LANGUAGE (如 en:zh_CN) 把别的语言排在中文"
    "之前时也用英文 (C 和 POSIX 下除外). C, POSIX, C.UTF-8 和 zh_* 都用中文.\n",
    "Language: Chinese by default; English when the first of LC_ALL, LC_MESSAGES and LANG that "
    "is set names another language (such as LANG=en_US.UTF-8, whether or not that locale is "
    "installed), or when LANGUAGE (such as en:zh_CN) puts another language before Chinese (not "
    "in the C or POSIX locale). C, POSIX, C.UTF-8 and zh_* give Chinese.\n"};
const Text statuses{
    "  encrypt, decrypt  0 已写入输出, 1 失败 (信息在标准错误上)\n"
    "  check             0 能解密, 1 不能解密或无法读取\n"
    "  encrypt-hex       0 已输出, 1 输入为空或失败\n"
    "  decrypt-hex       0 已输出, 1 不是有效的加密文本或失败\n"
    "  selftest          0 全部通过, 1 有未通过的测试\n"
    "  所有子命令        2 用法错误",
    "  encrypt, decrypt  0 output written, 1 failure (message on standard error)\n"
    "  check             0 can be decrypted, 1 cannot be decrypted or read\n"
    "  encrypt-hex       0 output written, 1 empty input or failure\n"
    "  decrypt-hex       0 output written, 1 not a valid cipher text, or failure\n"
    "  selftest          0 all tests passed, 1 some test failed\n"
    "  all subcommands   2 usage error"};
const Text statuses_files{
    "退出状态: 0 已写入输出, 1 失败 (信息在标准错误上), 2 用法错误",
    "Exit status: 0 output written, 1 failure (message on standard error), 2 usage error"};
const Text statuses_check{
    "退出状态: 0 能解密, 1 不能解密或无法读取, 2 用法错误",
    "Exit status: 0 can be decrypted, 1 cannot be decrypted or read, 2 usage error"};
const Text statuses_encrypt_hex{"退出状态: 0 已输出, 1 输入为空或失败, 2 用法错误",
                                "Exit status: 0 output written, 1 empty input or failure, "
                                "2 usage error"};
const Text statuses_decrypt_hex{
    "退出状态: 0 已输出, 1 不是有效的加密文本或失败, 2 用法错误",
    "Exit status: 0 output written, 1 not a valid cipher text, or failure, 2 usage error"};
const Text statuses_selftest{"退出状态: 0 全部通过, 1 有未通过的测试, 2 用法错误",
                             "Exit status: 0 all tests passed, 1 some test failed, 2 usage error"};
const Text stdin_empty{"输入为空", "input is empty"};

const Text cannot_open_input{"无法打开输入文件: %1: %2", "cannot open input file: %1: %2"};
const Text cannot_read_input{"无法读取输入文件: %1: %2", "cannot read input file: %1: %2"};
const Text input_empty{"输入文件为空", "input file is empty"};
const Text tampered{"文件可能已被篡改或不是有效的加密文件",
                    "the file may have been tampered with, or is not a valid encrypted file"};
const Text not_a_cipher_text{"无法解密: 不是有效的加密文本",
                             "cannot decrypt: not a valid cipher text"};
const Text cannot_open_output{"无法打开输出文件: %1: %2", "cannot open output file: %1: %2"};
const Text cannot_write_output{"无法写入输出文件: %1: %2", "cannot write output file: %1: %2"};
const Text cannot_make_scratch{"无法创建临时文件: %1: %2", "cannot create temporary file: %1: %2"};
const Text encrypt_error{"加密文件时出错: %1", "error while encrypting the file: %1"};
const Text decrypt_error{"解密文件时出错: %1", "error while decrypting the file: %1"};

const Text progress_bytes{"%1: %2 MiB", "%1: %2 MiB"};
const Text progress_rate{"%1: %2 MiB, %3 MiB/秒", "%1: %2 MiB, %3 MiB/s"};
const Text progress_of{"%1: %2/%3 MiB", "%1: %2/%3 MiB"};
const Text progress_of_rate{"%1: %2/%3 MiB, %4 MiB/秒, 剩余 %5 秒",
                            "%1: %2/%3 MiB, %4 MiB/s, %5 s left"};
const Text phase_reading{"读取", "reading"};
const Text phase_pass{"第 %1/%2 遍", "pass %1/%2"};
const Text phase_writing{"写入", "writing"};

const Text man_manual{"用户命令", "User Commands"};
const Text man_name{"名称", "NAME"};
const Text man_synopsis{"概述", "SYNOPSIS"};
const Text man_description{"描述", "DESCRIPTION"};
const Text man_options{"选项", "OPTIONS"};
const Text man_commands{"子命令", "COMMANDS"};
const Text man_exit_status{"退出状态", "EXIT STATUS"};
const Text man_environment{"环境变量", "ENVIRONMENT"};
const Text man_see_also{"参见", "SEE ALSO"};
const Text man_summary{
    "文本与文件的信封格式 (无密钥的混淆, 不能用来保密): 加密, 解密, 检查和自检",
    "envelope format for texts and files (keyless obfuscation, not for keeping secrets): "
    "encrypt, decrypt, check and self-test"};

}  // namespace cli_text
