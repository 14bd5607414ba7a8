// The text object: one held text, encrypted to and decrypted from the hex text of its
// envelope.
#include <cstdlib>
#include <iostream>
#include <utility>

#include "cipher/jami.h"
#include "cipher_texts.h"

namespace {

// A decrypting operation given a text that does not open ends the process: status 1 and
// one line on standard error, so that the failure can't pass for success.
[[noreturn]] void refuse() {
  std::cout.flush();
  std::cerr << jami_text::not_a_cipher_text << std::endl;
  std::exit(1);
}

// The text inside a hex envelope, or the end of the process.
std::string opened_or_end(const std::string& hex) {
  std::string plain = jami::decryptFromHex(hex);
  if (plain.empty()) refuse();
  return plain;
}

}  // namespace

jami::jami(std::string text) : text_(std::move(text)) {}

const std::string& jami::text() const { return text_; }

std::string jami::jiami() const { return encryptToHex(text_); }

std::string jami::jiami(std::string text) const { return encryptToHex(text); }

void jami::jiami_zj() {
  std::string hex = encryptToHex(text_);
  text_.swap(hex);
}

bool jami::pdjiemi(std::string text) const { return canDecryptHex(text); }

bool jami::pdjiemi() const { return canDecryptHex(text_); }

std::string jami::jiemi() const { return opened_or_end(text_); }

std::string jami::jiemi(std::string text) const { return opened_or_end(text); }

void jami::jiemi_zj() {
  std::string plain = opened_or_end(text_);
  text_.swap(plain);
}
