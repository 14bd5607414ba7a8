#include <algorithm>

#include "base/internal/saturating.h"
#include "tree/walk.h"

bool TreeSink::done(std::uint64_t n) {
  return ticker_.advance == nullptr || ticker_.advance(ticker_.context, n);
}

bool TreeSink::stop_now() {
  return ticker_.stop_now != nullptr && ticker_.stop_now(ticker_.context);
}

void TreeSink::failed(std::string_view path, SystemError error, std::uint64_t n,
                      std::uint64_t files, std::span<const std::int64_t> at, Problem problem) {
  if (failures_.count == 0 && failures_.files == 0) {
    failures_.first_path = path;
    failures_.first_error = error;
    failures_.first_problem = problem;
    failures_.first_at.assign(at.begin(), at.end());
  }
  if (last_ != nullptr && !at.empty()) last_->push_back(at.back());
  failures_.count = add_sat(failures_.count, n);
  failures_.files = add_sat(failures_.files, files);
}

void Tally::add(const Tally& other) {
  made_directories = add_sat(made_directories, other.made_directories);
  made_files = add_sat(made_files, other.made_files);
  found_directories = add_sat(found_directories, other.found_directories);
  found_files = add_sat(found_files, other.found_files);
  extra = add_sat(extra, other.extra);
}

void TreeSink::merge(const Failures& other, const Tally& tally) {
  tally_.add(tally);
  if (other.count == 0 && other.files == 0) return;
  const std::vector<std::int64_t>&a = other.first_at, &b = failures_.first_at;
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // Depth first: an ancestor before what is below it; deepest first: after it.
  const bool before = x != a.end() && y != b.end() ? *x < *y
                      : deepest_first_             ? x != a.end()
                                                   : y != b.end();
  if ((failures_.count == 0 && failures_.files == 0) || before) {
    failures_.first_path = other.first_path;
    failures_.first_error = other.first_error;
    failures_.first_problem = other.first_problem;
    failures_.first_at = other.first_at;
  }
  failures_.count = add_sat(failures_.count, other.count);
  failures_.files = add_sat(failures_.files, other.files);
}

void TreeSink::passed_over(std::uint64_t n, std::uint64_t files) {
  failures_.count = add_sat(failures_.count, n);
  failures_.files = add_sat(failures_.files, files);
  done(add_sat(n, files));
}
