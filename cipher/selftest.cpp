// The built-in self-test: six fixed cases against the envelope and the hex transport.
#include <iostream>
#include <string>

#include "base/message.h"
#include "cipher/command.h"
#include "cipher/jami.h"
#include "cipher_platform.h"
#include "cipher_texts.h"

namespace {

// Test data, not messages: the same GBK bytes on every platform.
const std::string t1 = "Hello, World! \xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\xA3\xA1";
const std::string t3 = "0123456789ABCDEF";

std::string t6() {
  return "\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xBA\xDC\xB3\xA4\xB5\xC4\xB2\xE2\xCA\xD4\xCE\xC4\xB1"
         "\xBE\xA3\xAC\xD3\xC3\xD3\xDA\xB2\xE2\xCA\xD4\xBC\xD3\xC3\xDC\xCB\xE3\xB7\xA8\xB6\xD4"
         "\xB3\xA4\xCE\xC4\xB1\xBE\xB5\xC4\xB4\xA6\xC0\xED\xC4\xDC\xC1\xA6\xA1\xA3"
         "This is a long test text to test the encryption algorithm's ability to handle long "
         "texts. " +
         std::string(1000, 'A');
}

}  // namespace

jami_command::Failure jami_command::self_test(bool& all) {
  all = false;
  Failure failure;
  // One line to standard output; the first that can't be written ends the test.
  auto write_line = [&failure](const std::string& text) {
    failure = write_standard_output(text + jami_platform::line_end);
    return !failure;
  };
  std::cout.flush();  // what the stream holds goes first
  if (!write_line(std::string(jami_text::test_header))) return failure;
  bool passed_all = true;
  auto line = [&](int number, bool passed) {
    passed_all = passed_all && passed;
    return write_line(message(jami_text::test_lines[number - 1],
                              {passed ? jami_text::passed : jami_text::failed}));
  };

  const std::string e = jami::encryptFiveTimes(t1);
  const std::string h = jami::toHex(e);
  if (!line(1, jami::decryptFiveTimes(e) == t1) || !line(2, jami::canDecryptHex(h)) ||
      !line(3, !jami::canDecryptHex(t3)))
    return failure;

  std::string tampered = h;
  if (tampered.size() > 4) tampered[2] = tampered[2] == '0' ? '1' : '0';
  if (!line(4, !jami::canDecryptHex(tampered))) return failure;

  if (!line(5, !jami::canDecryptHex(jami::toHex(jami::encryptFiveTimes(std::string())))))
    return failure;

  const std::string long_text = t6();
  if (!line(6, jami::decryptFiveTimes(jami::encryptFiveTimes(long_text)) == long_text))
    return failure;
  all = passed_all;
  return failure;
}

bool jami::test() {
  bool passed = false;
  return !jami_command::self_test(passed) && passed;
}
