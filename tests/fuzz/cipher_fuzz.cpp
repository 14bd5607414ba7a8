// Feeds arbitrary bytes to the decrypting side of the cipher as envelopes and as hex text
// (whole, and in pieces as a command reads it):
// nothing may crash, every kernel set must agree with the layer-by-layer reference, and
// whatever opens must be the envelope of what it opened to.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cipher/hex_reader.h"
#include "cipher/jami.h"
#include "cipher/kernels.h"
#include "cipher/rounds.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // As an envelope.
  const std::string plain = jami::decryptFiveTimes(input);
  for (const auto* k : jami_detail::available_kernels()) {
    check(jami_detail::decrypt_copy(input, *k) == plain);
    std::string in_place = input;
    check(jami_detail::decrypt_in_place(in_place, *k) == !plain.empty());
    check(in_place == plain);
  }
  if (size < 4096) check(jami_detail::reference_decrypt(input) == plain);
  if (!plain.empty()) check(jami::encryptFiveTimes(plain) == input);

  // As a plain text.
  const std::string envelope = jami::encryptFiveTimes(input);
  check(envelope.size() == (size ? size + 6 : 1));
  check(jami::decryptFiveTimes(envelope) == input);
  if (size < 4096) check(jami_detail::reference_encrypt(input) == envelope);
  if (size > 0) {  // one byte of it changed: refused
    std::string damaged = envelope;
    damaged[data[0] % damaged.size()] ^= static_cast<char>(data[size - 1] | 1);
    check(jami::decryptFiveTimes(damaged).empty());
  }

  // As hex text.
  const std::string bytes = jami::fromHex(input);
  if (!bytes.empty()) check(jami::toHex(bytes) == upper(input));
  const std::string opened = jami::decryptFromHex(input);
  check(jami::canDecryptHex(input) == !opened.empty());
  if (!opened.empty()) check(opened == jami::decryptFiveTimes(bytes));
  check(jami::decryptFromHex(jami::toHex(envelope)) == input);

  // As hex text arriving in two pieces, blanks around it allowed: what the whole trimmed
  // text decodes to.
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = input.find_first_not_of(blanks);
  const std::string trimmed = first == std::string::npos
                                  ? ""
                                  : input.substr(first, input.find_last_not_of(blanks) - first + 1);
  const std::string want = jami::fromHex(trimmed);
  jami_detail::HexReader reader;
  std::string got(size / 2 + 2, '\0');
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  auto* out = reinterpret_cast<std::uint8_t*>(got.data());
  std::size_t made = reader.feed(input.data(), cut, out);
  made += reader.feed(input.data() + cut, size - cut, out + made);
  check(reader.complete() == !want.empty());
  if (!want.empty()) check(got.substr(0, made) == want);
  return 0;
}
