// What the cipher's tests share: byte strings to feed the cipher, and the output of a call.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>

// The bytes of `list`, e.g. bytes({0x05, 0x00}).
std::string bytes(std::initializer_list<int> list);
// The 256 byte values in order.
std::string all_byte_values();
std::string random_text(std::size_t n, std::mt19937& rng);
// `s` with capitals turned into small letters.
std::string lower(std::string s);
// Empty when the two are equal; otherwise where they part, for messages that don't print
// megabytes.
std::string first_difference(const std::string& got, const std::string& want);

// What a call returned and wrote to standard error and standard output.
struct Captured {
  bool ok;
  std::string err, out;
};

template <typename F>
Captured capture(F f) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const bool ok = f();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {ok, err, ::testing::internal::GetCapturedStdout()};
}
