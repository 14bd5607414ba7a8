/*
 * Combines the reports of threads and ranks into one, and turns a report into bytes and back.
 * Report::merge adds the tallies, failures, meters, worker times and per-rank parts of another
 * report to its own, with saturating sums. encode writes the fields one after another without
 * names, so decode must read them in exactly the same order; each put has a take that mirrors it.
 * The leading encoding number is compared before anything else is read.
 */
#include "tree/report.h"

#include <algorithm>
#include <array>

#include "base/internal/packed.h"
#include "base/internal/saturating.h"

namespace {

// Each report's fields once, as pointers into it, so that merging and the encoding go over the
// same lists and no field can be left out of one of them.
template <class R>
auto tally_fields(R& t) {
  // The order here is also the order in the bytes. A const report yields pointers to const, so one
  // list serves both reading and writing.
  return std::array{&t.made_directories,    &t.made_files,          &t.found_directories,
                    &t.found_files,         &t.removed_directories, &t.removed_files,
                    &t.missing_directories, &t.missing_files,       &t.extra};
}
template <class S>
auto op_fields(S& s) {
  // latency isn't a plain number, so merging and encoding handle it separately.
  return std::array{&s.count, &s.found, &s.missing, &s.left, &s.entries, &s.bytes};
}

void add(std::uint64_t& to, std::uint64_t n) { to = add_sat(to, n); }

// Whether `a` (a place in the tree) comes before `b` in the walk's order.
bool comes_before(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
                  bool deepest_first) {
  // The first differing step decides: {1, 2} comes before {1, 3} either way. With {1} and {1, 2}
  // there is none, and {1} comes first unless deepest_first is set. Equal places give false both
  // ways.
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (x != a.end() && y != b.end()) return *x < *y;
  // One is an ancestor of the other: depth first it comes first, deepest first after.
  return deepest_first ? x != a.end() : y != b.end();
}

// The details of the first failure move together, so path, error, problem and place describe the
// same one. On equal places those already in `to` stay. The counts are added whichever side came
// first.
void merge_failures(Failures& to, const Failures& other, bool deepest_first) {
  if (!other.any()) return;
  if (!to.any() || comes_before(other.first_at, to.first_at, deepest_first)) {
    to.first_path = other.first_path;
    to.first_error = other.first_error;
    to.first_problem = other.first_problem;
    to.first_at = other.first_at;
  }
  add(to.count, other.count);
  add(to.files, other.files);
}

// A worker is known by rank and thread together. Its items add up but its seconds don't: entries
// of 2 s and 3 s become one of 3 s.
void add_worker(std::vector<WorkerTime>& workers, const WorkerTime& w) {
  for (WorkerTime& mine : workers)
    if (mine.rank == w.rank && mine.thread == w.thread) {
      mine.items = add_sat(mine.items, w.items);
      mine.seconds = std::max(mine.seconds, w.seconds);
      return;
    }
  workers.push_back(w);
}

// The first number of the bytes: which encoding they are in. Changed with any change of the
// fields, so that ranks of different builds refuse each other's reports.
constexpr std::uint64_t encoding = 0x7774'7265'6501'0003;  // "wtree", 1.3

// The buckets are walked twice because their number has to stand before them. The total count
// isn't written, as it comes back from adding the buckets.
void put(Packed& p, const Histogram& h) {
  std::uint64_t buckets = 0;
  h.each_bucket([&](std::size_t, std::uint64_t) { ++buckets; });
  p.put(buckets);
  h.each_bucket([&](std::size_t index, std::uint64_t n) {
    p.put(index);
    p.put(n);
  });
  p.put(h.sum());
  p.put(h.min());
  p.put(h.max());
}

void take(Packed& p, Histogram& h) {
  for (std::uint64_t k = p.count(16); k != 0; --k) {
    // Declarators are evaluated from left to right, so the index is read before the count, as put
    // wrote them.
    const std::uint64_t index = p.number(), n = p.number();
    // The index picks a block directly, so one out of range must be refused before add_bucket uses
    // it.
    if (index >= Histogram::blocks * Histogram::per_block) return p.refuse();
    h.add_bucket(static_cast<std::size_t>(index), n);
  }
  const std::uint64_t sum = p.number(), least = p.number(), most = p.number();
  // An empty histogram keeps its initial least and greatest; the three numbers are still read, so
  // that the next field starts at the right place.
  if (h.count() != 0) h.add_totals(sum, least, most);
}

// The number of operations isn't in the bytes: both sides go by op_kinds. A new Op therefore
// shifts all that follows and needs a new encoding number.
void put(Packed& p, const Meter& m) {
  for (std::size_t k = 0; k < op_kinds; ++k) {
    const OpStats& s = m[static_cast<Op>(k)];
    for (const std::uint64_t* n : op_fields(s)) p.put(*n);
    put(p, s.latency);
  }
}

void take(Packed& p, Meter& m) {
  for (std::size_t k = 0; k < op_kinds && p.ok(); ++k) {
    OpStats& s = m[static_cast<Op>(k)];
    for (std::uint64_t* n : op_fields(s)) *n = p.number();
    take(p, s.latency);
  }
}

void put(Packed& p, const Failures& f) {
  p.put(f.count);
  p.put(f.files);
  p.put(f.first_path);
  p.put_signed(f.first_error.code);
  p.put(static_cast<std::uint64_t>(f.first_problem.kind));
  p.put(f.first_problem.size);
  p.put(f.first_problem.wanted);
  p.put(f.first_problem.offset);
  p.put(f.first_at.size());
  for (const std::int64_t i : f.first_at) p.put_signed(i);
}

void take(Packed& p, Failures& f) {
  f.count = p.number();
  f.files = p.number();
  f.first_path = p.text();
  f.first_error.code = static_cast<int>(p.signed_number());
  const std::uint64_t kind = p.number();
  // Kinds above Problem::moved are refused, so an enumerator added after it needs this bound
  // raised.
  if (kind > Problem::moved) p.refuse();
  f.first_problem.kind = static_cast<Problem::Kind>(kind);
  f.first_problem.size = p.number();
  f.first_problem.wanted = p.number();
  f.first_problem.offset = p.number();
  f.first_at.resize(static_cast<std::size_t>(p.count(8)));
  for (std::int64_t& i : f.first_at) i = p.signed_number();
}

}  // namespace

// `extra` is told apart by its address and left out of the sum; a field added to tally_fields is
// counted here without further change.
std::uint64_t Tally::dealt_with() const {
  std::uint64_t n = 0;
  for (const std::uint64_t* f : tally_fields(*this))
    if (f != &extra) n = add_sat(n, *f);
  return n;
}

// deepest_first must match the order of the walk, as it decides which side's first failure is
// kept.
void Report::merge(const Report& other, bool deepest_first) {
  const auto to = tally_fields(tally);
  const auto from = tally_fields(other.tally);
  for (std::size_t i = 0; i < to.size(); ++i) add(*to[i], *from[i]);
  merge_failures(failures, other.failures, deepest_first);
  meter.merge(other.meter);
  for (const WorkerTime& w : other.workers) add_worker(workers, w);
  // The larger width is kept, not the sum.
  width = std::max(width, other.width);
  add(cpu.user_ns, other.cpu.user_ns);
  add(cpu.system_ns, other.cpu.system_ns);
  for (const RankPart& part : other.ranks) {
    // A rank already present has its meter merged, so each added part leaves one entry for its
    // rank.
    const auto mine = std::find_if(ranks.begin(), ranks.end(),
                                   [&](const RankPart& p) { return p.rank == part.rank; });
    if (mine != ranks.end())
      mine->meter.merge(part.meter);
    else
      ranks.push_back(part);
  }
}

// Needed before reports of different ranks are merged: TreeSink::worker_done files its workers
// under rank 0, and add_worker would fold equal thread numbers of two ranks into one.
void Report::of_rank(std::uint32_t rank) {
  for (WorkerTime& w : workers) w.rank = rank;
}

std::vector<char> encode(const Report& r) {
  Packed p;
  p.put(encoding);
  for (const std::uint64_t* n : tally_fields(r.tally)) p.put(*n);
  put(p, r.failures);
  put(p, r.meter);
  p.put(r.workers.size());
  for (const WorkerTime& w : r.workers) {
    p.put(w.rank);
    p.put(w.thread);
    p.put(w.items);
    p.put_double(w.seconds);
  }
  p.put(r.width);
  p.put(r.cpu.user_ns);
  p.put(r.cpu.system_ns);
  p.put(r.ranks.size());
  for (const RankPart& part : r.ranks) {
    p.put(part.rank);
    put(p, part.meter);
  }
  return std::move(p.bytes());
}

// Reads aren't checked one by one. They go on to the end, and only whole() decides whether the
// report is handed out or dropped.
std::optional<Report> decode(std::span<const char> bytes) {
  Packed p(std::vector<char>(bytes.begin(), bytes.end()));
  if (p.number() != encoding) return std::nullopt;
  Report r;
  for (std::uint64_t* n : tally_fields(r.tally)) *n = p.number();
  take(p, r.failures);
  take(p, r.meter);
  r.workers.resize(static_cast<std::size_t>(p.count(32)));
  for (WorkerTime& w : r.workers) {
    w.rank = static_cast<std::uint32_t>(p.number());
    w.thread = static_cast<std::uint32_t>(p.number());
    w.items = p.number();
    w.seconds = p.double_number();
  }
  r.width = static_cast<std::uint32_t>(p.number());
  r.cpu.user_ns = p.number();
  r.cpu.system_ns = p.number();
  r.ranks.resize(static_cast<std::size_t>(p.count(16)));
  for (RankPart& part : r.ranks) {
    part.rank = static_cast<std::uint32_t>(p.number());
    take(p, part.meter);
  }
  if (!p.whole()) return std::nullopt;
  return r;
}
