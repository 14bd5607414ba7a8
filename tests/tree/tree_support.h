// What the tree engine's tests share: a ticker that counts and can say stop, the fake file
// system's fixture, and trees as the fake holds them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fake_fs.h"
#include "tree/jobs.h"

namespace tree_test {

// What a progress line counts, and Ctrl-C: the walk's ticker, as a program gives it one. Like
// wtree's, it looks at the interrupt once every 256 items, and at once between a file's chunks.
class Counter {
 public:
  explicit Counter(bool interrupted = false) : stop_(interrupted) {}
  Ticker ticker() {
    return {this,
            [](void* c, std::uint64_t n) {
              auto* k = static_cast<Counter*>(c);
              const std::uint64_t before = k->done_.fetch_add(n);
              if ((before + n) / 256 != before / 256 && k->stop_) k->seen_ = true;
              return !k->seen_;
            },
            [](void* c) { return static_cast<Counter*>(c)->stop_.load(); }};
  }
  std::uint64_t done() const { return done_; }
  bool stopped() const { return seen_ || stop_; }

 private:
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> stop_;
  std::atomic<bool> seen_{false};  // a check found the interrupt: every worker stops
};

using Calls = std::vector<std::string>;

// Walks `plan` to make it, with `jobs` threads.
inline Failures make_plan(const Plan& plan, std::uint32_t jobs = 1) {
  TreeSink sink;
  walk_tree_jobs(plan, Operation::make, sink, jobs);
  return sink.report().failures;
}

class Tree : public ::testing::Test {
 protected:
  void SetUp() override { fake_fs::reset(); }
  void TearDown() override {
    // However a walk ends, it leaves nothing open and never misuses a handle.
    EXPECT_TRUE(fs().open.empty());
    EXPECT_EQ(fs().misuse, Calls{});
  }
  static fake_fs::State& fs() { return fake_fs::state(); }
  static Failures walk(std::int32_t levels, std::int32_t children, const std::string& root) {
    return make_plan({levels, children, root});
  }
  static std::size_t opens() {
    return static_cast<std::size_t>(std::count_if(
        fs().calls.begin(), fs().calls.end(),
        [](const auto& c) { return c.rfind("open", 0) == 0 || c.rfind("below", 0) == 0; }));
  }
};

// The directories of a complete tree below `root` (normalised, root included).
inline std::set<std::string> complete(const std::string& root, int levels, int children) {
  std::set<std::string> all{root};
  std::vector<std::string> level{root};
  for (int l = 0; l < levels; ++l) {
    std::vector<std::string> below;
    for (const auto& p : level)
      for (int i = 1; i <= children; ++i) below.push_back(p + "/w" + std::to_string(i));
    all.insert(below.begin(), below.end());
    level = below;
  }
  return all;
}

inline std::string chain(const std::string& root, int levels) {
  std::string p = root;
  for (int i = 0; i < levels; ++i) p += "/w1";
  return p;
}

// Takes `top` and everything below it out of the fake.
inline void erase_below(fake_fs::State& s, const std::string& top) {
  const auto under = [&](const std::string& p) { return p == top || p.rfind(top + "/", 0) == 0; };
  for (auto it = s.dirs.begin(); it != s.dirs.end();)
    it = under(*it) ? s.dirs.erase(it) : std::next(it);
  for (auto it = s.sizes.begin(); it != s.sizes.end();)
    it = under(it->first) ? s.sizes.erase(it) : std::next(it);
}

}  // namespace tree_test
