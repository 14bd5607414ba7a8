/*
 * Pairs each message of the cipher in Chinese and English; a test line's %1 takes passed or
 * failed, so both languages must keep that mark.
 */
#include "cipher_texts.h"

namespace jami_text {

const Text not_a_cipher_text{"无法解密: 不是有效的加密文本",
                             "cannot decrypt: not a valid cipher text"};

const Text test_header{"=== 测试加密解密功能 ===", "=== Testing encryption and decryption ==="};
// A case's printed number is its index plus one; the length must match the header's declaration.
const Text test_lines[6] = {
    {"测试1 - 基本字符串: %1", "Test 1 - basic string: %1"},
    {"测试2 - canDecryptHex验证有效密文: %1",
     "Test 2 - canDecryptHex accepts a valid cipher text: %1"},
    {"测试3 - canDecryptHex检测无效密文: %1",
     "Test 3 - canDecryptHex rejects an invalid cipher text: %1"},
    {"测试4 - 检测篡改的密文: %1", "Test 4 - detecting a tampered cipher text: %1"},
    {"测试5 - 空字符串处理: %1", "Test 5 - empty string: %1"},
    {"测试6 - 长文本处理: %1", "Test 6 - long text: %1"},
};
const Text passed{"通过", "passed"};
const Text failed{"失败", "failed"};

}  // namespace jami_text
