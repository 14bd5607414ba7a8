#include "cipher_texts.h"

namespace jami_text {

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
