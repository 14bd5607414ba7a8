// Values as bytes, for what goes from one thread or process to another: numbers as 64 bits in
// this machine's order, texts with their length first, read back in the order they were put.
// Reading is checked: past the end gives zeros and marks the bytes as not whole, so bytes from
// another build (or cut short) are refused rather than read beyond their end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Packed {
 public:
  Packed() = default;
  explicit Packed(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

  void put(std::uint64_t n) {
    const auto at = bytes_.size();
    bytes_.resize(at + sizeof n);
    std::memcpy(bytes_.data() + at, &n, sizeof n);
  }
  void put(std::string_view s) {
    put(s.size());
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  void put_signed(std::int64_t n) { put(static_cast<std::uint64_t>(n)); }
  void put_double(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    put(bits);
  }

  std::uint64_t number() {
    std::uint64_t n = 0;
    if (left() < sizeof n) return cut_short();
    std::memcpy(&n, bytes_.data() + read_, sizeof n);
    read_ += sizeof n;
    return n;
  }
  std::int64_t signed_number() { return static_cast<std::int64_t>(number()); }
  double double_number() {
    const std::uint64_t bits = number();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string text() {
    const std::uint64_t n = number();
    if (n > left()) return cut_short(), std::string();
    std::string s(bytes_.data() + read_, static_cast<std::size_t>(n));
    read_ += static_cast<std::size_t>(n);
    return s;
  }
  // A count of things each at least `each` bytes long: one the bytes left can't hold marks
  // them as not whole (0), so that no reader makes room for more than could follow.
  std::uint64_t count(std::size_t each) {
    const std::uint64_t n = number();
    if (each != 0 && n > left() / each) return cut_short();
    return n;
  }
  // Whether everything read so far was there.
  bool ok() const { return ok_; }
  // Whether it was all read, and nothing was missing.
  bool whole() const { return ok_ && read_ == bytes_.size(); }
  // Marks the bytes as not what the reader expects (a value out of its range).
  void refuse() { ok_ = false; }

  std::vector<char>& bytes() { return bytes_; }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  std::size_t left() const { return bytes_.size() - read_; }
  std::uint64_t cut_short() {
    ok_ = false;
    read_ = bytes_.size();
    return 0;
  }

  std::vector<char> bytes_;
  std::size_t read_ = 0;
  bool ok_ = true;
};
