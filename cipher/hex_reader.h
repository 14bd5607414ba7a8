// Inside the cipher: hex text decoded as it arrives, a chunk at a time, so that a command
// never holds the text and its bytes at once. White space before and after the text is
// ignored; anything else that is no hex digit, and an odd count of digits, spoil it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jami_detail {

class HexReader {
 public:
  // The most bytes that feeding `len` characters can give.
  static std::size_t most_bytes(std::size_t len) { return len / 2 + 1; }
  // Decodes `text[0..len)` into `out` (room for most_bytes(len)): the count of bytes
  // written. Nothing more is decoded once the text is spoilt.
  std::size_t feed(const char* text, std::size_t len, std::uint8_t* out);
  // Whether everything fed so far was one whole hex text of at least one byte, with blanks
  // around it alone.
  bool complete() const { return !spoilt_ && any_ && pending_ < 0; }
  bool spoilt() const { return spoilt_; }

 private:
  enum class State { leading, digits, trailing };
  State state_ = State::leading;
  int pending_ = -1;  // the high digit of a byte whose low digit is still to come
  bool any_ = false;
  bool spoilt_ = false;
};

}  // namespace jami_detail
