#include "cipher_texts.h"

namespace jami_text {

const char cannot_open_input[] = "无法打开输入文件: %1: %2";
const char cannot_read_input[] = "无法读取输入文件: %1: %2";
const char input_empty[] = "输入文件为空";
const char tampered[] = "文件可能已被篡改或不是有效的加密文件";
const char cannot_open_output[] = "无法打开输出文件: %1: %2";
const char cannot_write_output[] = "无法写入输出文件: %1: %2";
const char encrypt_error[] = "加密文件时出错: %1";
const char decrypt_error[] = "解密文件时出错: %1";

const char progress_bytes[] = "%1: %2 MiB";
const char progress_rate[] = "%1: %2 MiB, %3 MiB/秒";
const char progress_of[] = "%1: %2/%3 MiB";
const char progress_of_rate[] = "%1: %2/%3 MiB, %4 MiB/秒, 剩余 %5 秒";
const char phase_reading[] = "读取";
const char phase_pass[] = "第 %1/%2 遍";
const char phase_writing[] = "写入";

const char not_a_cipher_text[] = "无法解密: 不是有效的加密文本";

const char test_header[] = "=== 测试加密解密功能 ===";
const char test_lines[6][64] = {
    "测试1 - 基本字符串: %1",
    "测试2 - canDecryptHex验证有效密文: %1",
    "测试3 - canDecryptHex检测无效密文: %1",
    "测试4 - 检测篡改的密文: %1",
    "测试5 - 空字符串处理: %1",
    "测试6 - 长文本处理: %1",
};
const char passed[] = "通过";
const char failed[] = "失败";

}  // namespace jami_text
