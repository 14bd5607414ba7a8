// What travels between the ranks of wtree-mpi: bytes packed and unpacked in the same order,
// rank 0's sent to every rank, every rank's gathered on rank 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Bytes that go from one rank to another: numbers as 64 bits, strings with their length.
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
  std::uint64_t number() {
    std::uint64_t n = 0;
    std::memcpy(&n, bytes_.data() + read_, sizeof n);
    read_ += sizeof n;
    return n;
  }
  std::string text() {
    const auto n = static_cast<std::size_t>(number());
    std::string s(bytes_.data() + read_, n);
    read_ += n;
    return s;
  }
  std::vector<char>& bytes() { return bytes_; }

 private:
  std::vector<char> bytes_;
  std::size_t read_ = 0;
};

// Rank 0's `packed` on every rank.
void broadcast(Packed& packed, int rank);
// Every rank's `p` on rank 0, in the order of the ranks (elsewhere: nothing).
std::vector<Packed> gather(Packed& p, int rank, int ranks);

inline std::uint64_t as_number(std::int64_t n) { return static_cast<std::uint64_t>(n); }
inline std::int64_t as_signed(std::uint64_t n) { return static_cast<std::int64_t>(n); }
