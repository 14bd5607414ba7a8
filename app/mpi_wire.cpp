/*
 * Carries jobs and reports between the ranks as packed bytes, over MPI collectives rooted at rank
 * 0. A request goes out from send_asked and is met by receive_asked on the other ranks, both
 * ending in the same broadcast; results come back through gather_reports, which encodes a rank's
 * report, gathers the bytes and merges the decoded reports into the walk's sink. The collectives
 * pair up by order alone, so the ranks must reach them in the same sequence or they wait for one
 * another.
 */
#include "mpi_wire.h"

#include <mpi.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "base/message.h"
#include "tree/sink.h"
#include "wtree_texts.h"

namespace {

// The first number of every job sent: changed with any change of the fields below.
constexpr std::uint64_t job_encoding = 0x7774'7265'6502'0001;

// The order of the calls is the format: nothing names a field on the way, so take_job must read in
// exactly this order.
void put(Packed& p, const Job& job) {
  p.put(static_cast<std::uint64_t>(job.op));
  p.put_signed(job.plan.levels);
  p.put_signed(job.plan.children);
  p.put(job.plan.root);
  p.put_signed(job.plan.files);
  p.put(job.plan.file_size);
  p.put(job.plan.sparse ? 1 : 0);
  p.put(job.jobs);
  p.put(job.timed ? 1 : 0);
  p.put(job.count_extra ? 1 : 0);
  p.put(job.order.random ? 1 : 0);
  p.put(job.order.seed);
  p.put(job.shift);
  p.put(job.alone ? 1 : 0);
  p.put(job.stall.after_s);
  p.put(job.stall.abort ? 1 : 0);
}

// Each read moves on through `p`, so the statements can't be reordered. The casts narrow back to
// the types that put widened from.
Job take_job(Packed& p) {
  Job job;
  job.op = static_cast<Operation>(p.number());
  job.plan.levels = static_cast<std::int32_t>(p.signed_number());
  job.plan.children = static_cast<std::int32_t>(p.signed_number());
  job.plan.root = p.text();
  job.plan.files = static_cast<std::int32_t>(p.signed_number());
  job.plan.file_size = p.number();
  job.plan.sparse = p.number() != 0;
  job.jobs = static_cast<std::uint32_t>(p.number());
  job.timed = p.number() != 0;
  job.count_extra = p.number() != 0;
  job.order.random = p.number() != 0;
  job.order.seed = p.number();
  job.shift = static_cast<std::uint32_t>(p.number());
  job.alone = p.number() != 0;
  job.stall.after_s = static_cast<std::uint32_t>(p.number());
  job.stall.abort = p.number() != 0;
  return job;
}

// Ranks of different builds can't work together: said once, and the whole job ends.
[[noreturn]] void other_build(int rank, std::ostream& err) {
  // std::endl flushes here, as nothing would after the abort.
  err << message(text::mpi_other_build, {std::to_string(rank)}) << std::endl;
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::abort();  // MPI_Abort does not return
}

}  // namespace

void broadcast(Packed& packed, int rank) {
  std::uint64_t size = packed.bytes().size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  // MPI_Bcast writes through data() and never grows the buffer, so it needs its full length first.
  if (rank != 0) packed.bytes().resize(static_cast<std::size_t>(size));
  MPI_Bcast(packed.bytes().data(), static_cast<int>(size), MPI_CHAR, 0, MPI_COMM_WORLD);
}

std::vector<Packed> gather(Packed& p, int rank, int ranks) {
  int size = static_cast<int>(p.bytes().size());
  std::vector<int> sizes(static_cast<std::size_t>(ranks)), offsets(sizes.size());
  // MPI_Gatherv needs the lengths beforehand: sizes 8, 24 and 16 give the offsets 0, 8 and 24 and
  // a total of 48.
  MPI_Gather(&size, 1, MPI_INT, sizes.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  std::vector<char> all;
  if (rank == 0) {
    int total = 0;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
      offsets[r] = total;
      total += sizes[r];
    }
    all.resize(static_cast<std::size_t>(total));
  }
  MPI_Gatherv(p.bytes().data(), size, MPI_CHAR, all.data(), sizes.data(), offsets.data(), MPI_CHAR,
              0, MPI_COMM_WORLD);
  std::vector<Packed> each;
  if (rank != 0) return each;
  for (std::size_t r = 0; r < sizes.size(); ++r) {
    const auto from = all.begin() + offsets[r];
    each.emplace_back(std::vector<char>(from, from + sizes[r]));
  }
  return each;
}

void send_asked(Asked asked, const Job& job, int rank) {
  Packed p;
  p.put(job_encoding);
  p.put(static_cast<std::uint64_t>(asked));
  // `end` travels without a job, and receive_asked then reads none.
  if (asked != Asked::end) put(p, job);
  broadcast(p, rank);
}

std::pair<Asked, Job> receive_asked(int rank, std::ostream& err) {
  Packed p;
  broadcast(p, rank);
  if (p.number() != job_encoding) other_build(rank, err);
  const std::uint64_t asked = p.number();
  // Compared before the cast: `guard` is the last enumerator, 2, so 3 already names no request.
  if (asked > static_cast<std::uint64_t>(Asked::guard)) other_build(rank, err);
  const Job job = asked == 0 ? Job{} : take_job(p);
  if (!p.whole()) other_build(rank, err);
  return {static_cast<Asked>(asked), job};
}

void gather_reports(const TreeSink& mine, TreeSink& sink, int rank, int ranks, std::ostream& err) {
  // Each rank's own part kept apart as well, for the results' ranks: rank 0's is its share so
  // far, in the walk's sink.
  Packed p;
  if (rank != 0) {
    Report r = mine.report();
    r.of_rank(static_cast<std::uint32_t>(rank));
    r.ranks.push_back({static_cast<std::uint32_t>(rank), r.meter});
    p = Packed(encode(r));
  } else {
    // Holds only rank 0's entry for `ranks`, so its totals aren't added twice; taken before the
    // merges below, which would mix in the other ranks' figures.
    Report own;
    own.ranks.push_back({0, sink.report().meter});
    sink.merge(own);
  }
  std::vector<Packed> each = gather(p, rank, ranks);
  // Starts at 1 because rank 0 sent an empty part; elsewhere `each` is empty and nothing runs.
  for (std::size_t r = 1; r < each.size(); ++r) {
    const std::optional<Report> report = decode(each[r].bytes());
    if (!report) other_build(static_cast<int>(r), err);
    sink.merge(*report);
  }
}
