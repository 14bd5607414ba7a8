// The hex transport and the checks on hex text.
#include <array>

#include "cipher/jami.h"
#include "hex_reader.h"
#include "kernels.h"
#include "rounds.h"

namespace {

constexpr char hex_chars[] = "0123456789ABCDEF";
// Has all eight bits set, so it stands above every digit value and one comparison with 15 tells
// the two apart.
constexpr std::uint8_t not_hex = 0xFF;

constexpr std::array<std::uint8_t, 256> digit_values() {
  std::array<std::uint8_t, 256> v{};
  for (auto& x : v) x = not_hex;
  for (std::size_t i = 0; i < 10; ++i) v['0' + i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < 6; ++i) {
    v['A' + i] = static_cast<std::uint8_t>(10 + i);
    v['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return v;
}

constexpr std::array<std::uint8_t, 256> digit_value = digit_values();

// Decodes `hex` (even length) into bytes; empty when not hex.
std::string decode(const std::string& hex) {
  std::string out(hex.size() / 2, '\0');
  if (!jami_detail::best_kernels().from_hex(hex.data(), out.size(),
                                            reinterpret_cast<std::uint8_t*>(out.data())))
    return {};
  return out;
}

// The decrypted text of a hex envelope, or the empty text.
std::string open_hex(const std::string& hex) {
  // An odd length has to stop here, because decode halves it and would drop the last character
  // unseen: "4A7" would pass as the one byte 0x4A.
  if (hex.empty() || hex.size() % 2 != 0) return {};
  try {
    std::string bytes = decode(hex);
    jami_detail::decrypt_in_place(bytes);
    return bytes;
  } catch (...) {
    return {};
  }
}

}  // namespace

namespace jami_detail {

void to_hex_bytes(const std::uint8_t* src, std::size_t len, char* dst) {
  for (std::size_t i = 0; i < len; ++i) {
    *dst++ = hex_chars[src[i] >> 4];
    *dst++ = hex_chars[src[i] & 15];
  }
}

bool from_hex_bytes(const char* src, std::size_t len, std::uint8_t* dst) {
  for (std::size_t i = 0; i < len; ++i) {
    const std::uint8_t h = digit_value[static_cast<std::uint8_t>(src[2 * i])];
    const std::uint8_t l = digit_value[static_cast<std::uint8_t>(src[2 * i + 1])];
    // Digit values fit in four bits, so the OR passes 15 only when one side is not_hex: for "4G"
    // it is 4 | 255 = 255.
    if ((h | l) > 15) return false;  // stop at the first bad character
    dst[i] = static_cast<std::uint8_t>(h << 4 | l);
  }
  return true;
}

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

// A byte may be split between two calls: feeding "4" writes nothing and keeps 4 in pending_, and
// feeding "A" next writes 0x4A. That carry is why most_bytes adds one.
std::size_t HexReader::feed(const char* text, std::size_t len, std::uint8_t* out) {
  std::size_t i = 0, made = 0;
  bool fast = true;  // until a character in the rest is no digit: then one at a time
  while (i < len && !spoilt_) {
    const char c = text[i];
    if (state_ != State::digits) {
      if (blank(c)) {
        ++i;
        continue;
      }
      if (state_ == State::trailing) {
        spoilt_ = true;
        break;
      }
      state_ = State::digits;
    }
    // Whole pairs at the kernels' speed while the text is all digits.
    if (fast && pending_ < 0 && len - i >= 32) {
      // Reached only with no high digit waiting, so the pairs line up with the bytes. An odd last
      // character is left for the single steps: 33 characters give 16 pairs here and one digit
      // over.
      const std::size_t pairs = (len - i) / 2;
      if (best_kernels().from_hex(text + i, pairs, out + made)) {
        i += 2 * pairs;
        made += pairs;
        any_ = true;
        continue;
      }
      // The failed call may have written to out, but made has not moved, so the single steps write
      // over it from the same place.
      fast = false;
    }
    const std::uint8_t v = digit_value[static_cast<std::uint8_t>(c)];
    ++i;
    if (v > 15) {
      if (blank(c)) {
        // A high digit still waiting stays in pending_, so "4A7 " ends in this state with
        // complete() false.
        state_ = State::trailing;
      } else {
        spoilt_ = true;
      }
    } else if (pending_ < 0) {
      pending_ = v;
    } else {
      out[made++] = static_cast<std::uint8_t>(pending_ << 4 | v);
      pending_ = -1;
      any_ = true;
    }
  }
  return made;
}

}  // namespace jami_detail

std::string jami::toHex(const std::string& bytes) {
  std::string out(2 * bytes.size(), '\0');
  jami_detail::best_kernels().to_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size(), out.data());
  return out;
}

std::string jami::fromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return {};
  return decode(hex);
}

// The envelope of the empty text answers false too, since its opened text is empty.
bool jami::canDecryptHex(const std::string& hex) { return !open_hex(hex).empty(); }

std::string jami::encryptToHex(const std::string& text) { return toHex(encryptFiveTimes(text)); }

std::string jami::decryptFromHex(const std::string& hex) { return open_hex(hex); }
