#include "tree/whereabouts.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace whereabouts {

namespace {

// Enough for every worker of a walk (256) and of a few at once; past that, threads go unsaid.
constexpr std::size_t slots = 1024;
constexpr std::size_t kept = 240;  // bytes of a path

struct Slot {
  std::atomic<bool> used{false};
  std::atomic<std::size_t> size{0};
  std::array<std::atomic<char>, kept> bytes{};
};
std::array<Slot, slots> table;

// This thread's slot, taken at its first word and kept until gone(); null when all are taken.
thread_local Slot* mine = nullptr;

Slot* claim() {
  for (Slot& s : table) {
    bool free = false;
    if (s.used.compare_exchange_strong(free, true, std::memory_order_acq_rel)) return &s;
  }
  return nullptr;
}

}  // namespace

void here(std::string_view path, std::size_t unchanged) {
  if (mine == nullptr) {
    if ((mine = claim()) == nullptr) return;
    unchanged = 0;
  }
  if (path.size() > kept) {
    path.remove_prefix(path.size() - kept);
    unchanged = 0;
  }
  for (std::size_t i = unchanged; i < path.size(); ++i)
    mine->bytes[i].store(path[i], std::memory_order_relaxed);
  mine->size.store(path.size(), std::memory_order_release);
}

void gone() {
  if (mine == nullptr) return;
  mine->size.store(0, std::memory_order_relaxed);
  mine->used.store(false, std::memory_order_release);
  mine = nullptr;
}

std::vector<std::string> all() {
  std::vector<std::string> paths;
  for (const Slot& s : table) {
    if (!s.used.load(std::memory_order_acquire)) continue;
    const std::size_t n = s.size.load(std::memory_order_acquire);
    if (n == 0) continue;
    std::string p(n, '\0');
    for (std::size_t i = 0; i < n; ++i) p[i] = s.bytes[i].load(std::memory_order_relaxed);
    paths.push_back(std::move(p));
  }
  return paths;
}

}  // namespace whereabouts
