#include "mpi_guard.h"

#include <mpi.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/internal/fs.h"
#include "base/internal/paths.h"
#include "base/internal/system_facts.h"
#include "base/message.h"
#include "console/console.h"
#include "mpi_wire.h"
#include "shown.h"
#include "wtree_texts.h"

namespace guard {

namespace {

// What a rank found where rank 0 left its mark.
enum class Seen : std::uint64_t { mark, no_directory, no_mark, other_mark, unreadable };

// The directory of the root as given, where a glued root's names go too: "." for none.
std::string root_directory(const Plan& plan) {
  const auto ends = fsys::directory_ends(plan.root);
  return ends.empty() ? std::string(".") : plan.root.substr(0, ends.back());
}

std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  for (const unsigned char b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Its name: a dot first, and not a digit last, so never one of the tree's (w1, f1, or those
// glued to a root).
std::string mark_name(std::string_view token) {
  return ".wtree-mpi-" + std::string(token) + ".mark";
}

// What this rank (not rank 0) sees at `where`: the mark holding `token`, or what else.
std::pair<Seen, int> look(const std::string& where, const std::string& token) {
  const fsys::Opened d = fsys::open_directory(fsys::current_directory(), where);
  if (d.error) return {Seen::no_directory, d.error.code};
  // Read until it is longer than a token: then it is another file anyway.
  std::string buffer(64, '\0'), content;
  const SystemError e = fsys::read_file(
      d.dir, mark_name(token), buffer,
      [](void* c, std::string_view bytes) {
        auto& got = *static_cast<std::string*>(c);
        got.append(bytes);
        return got.size() <= 64;
      },
      &content);
  fsys::close_directory(d.dir);
  if (e.code == static_cast<int>(std::errc::no_such_file_or_directory)) return {Seen::no_mark, 0};
  if (e) return {Seen::unreadable, e.code};
  return {content == token ? Seen::mark : Seen::other_mark, 0};
}

// Rank 0's mark, removed when it goes out of scope, or earlier on Ctrl-C while the others read.
class Mark {
 public:
  Mark() = default;
  Mark(const Mark&) = delete;
  Mark& operator=(const Mark&) = delete;
  ~Mark() {
    remove();
    if (opened_) fsys::close_directory(dir_);
  }
  // Opened where it goes, made there first when making.
  SystemError open(const std::string& where, bool make) {
    const fsys::Dir here = fsys::current_directory();
    if (make) {
      const fsys::MadeAll m = fsys::make_directories(here, where);
      if (m.error) return m.error;
      made_root_ = m.made;
      where_ = where;
    }
    const fsys::Opened d = fsys::open_directory(here, where);
    if (d.error) return d.error;
    opened_ = true;
    dir_ = d.dir;
    return {};
  }
  SystemError leave() {
    std::array<unsigned char, 16> random{};
    if (const SystemError e = fsys::random_bytes(random)) return e;
    token_ = hex(random);
    const fsys::Written w = fsys::make_file(dir_, mark_name(token_), token_.size(), false, token_);
    if (w.error) return w.error;
    left_ = true;
    // Something of that name already there was not made by this run.
    if (w.found) return {static_cast<int>(std::errc::file_exists)};
    return {};
  }
  void remove() {
    if (left_) fsys::remove_file(dir_, mark_name(token_));
    left_ = false;
  }
  // After a refusal: the root is taken away again when this made it (only the last directory;
  // those above it that were made stay).
  void unmake_root() {
    remove();
    if (!made_root_) return;
    if (opened_) fsys::close_directory(dir_);
    opened_ = false;
    fsys::remove_directory(fsys::current_directory(), where_);
  }
  const std::string& token() const { return token_; }

 private:
  fsys::Dir dir_ = 0;
  bool opened_ = false, left_ = false, made_root_ = false;
  std::string token_, where_;
};

// Waits for `request`, removing the mark at once on Ctrl-C: mpirun ends the ranks then, with
// SIGTERM and, soon after, SIGKILL, which no removal would wait for.
void wait_removing(MPI_Request& request, Mark& mark) {
  for (int done = 0;;) {
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    if (interrupted()) mark.remove();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Rank 0: the mark left where the ranks look; what it decided and the mark's token, to send.
Packed leave_mark(Mark& mark, const std::string& where, const std::string& shown, Operation op,
                  std::ostream& err) {
  catch_interrupts();
  SystemError e = mark.open(where, op == Operation::make);
  // No root to look at, or one that can't be made: rank 0 walks alone and reports it as one
  // process does, the others with nothing to do.
  Decided d = e ? Decided::alone : Decided::go;
  if (!e && (e = mark.leave())) {
    err << message(text::cannot_leave_mark, {shown, describe(e)}) << std::endl;
    d = Decided::refused;
  }
  Packed decided;
  decided.put(static_cast<std::uint64_t>(d));
  decided.put(mark.token());
  return decided;
}

// Another rank: what it saw where the mark should be, and on which host, to send.
Packed what_was_seen(const std::string& where, const std::string& token) {
  Packed seen;
  const auto [what, code] = look(where, token);
  char host[MPI_MAX_PROCESSOR_NAME] = {};
  int length = 0;
  MPI_Get_processor_name(host, &length);
  seen.put(static_cast<std::uint64_t>(what));
  seen.put_signed(code);
  seen.put(std::string_view(host, static_cast<std::size_t>(length)));
  return seen;
}

// Rank 0: every rank that did not see the mark said, with its host and why; the verdict.
Decided judge_seen(std::vector<Packed>& each, Mark& mark, const std::string& shown,
                   std::ostream& err) {
  bool refused = false;
  for (std::size_t r = 1; r < each.size(); ++r) {
    const auto what = static_cast<Seen>(each[r].number());
    const SystemError code{static_cast<int>(each[r].signed_number())};
    const std::string host = each[r].text();
    if (what == Seen::mark) continue;
    refused = true;
    const std::string why = what == Seen::no_mark      ? std::string(text::no_mark)
                            : what == Seen::other_mark ? std::string(text::other_mark)
                                                       : describe(code);
    err << message(text::other_file_system, {std::to_string(r), host, shown, why}) << '\n';
  }
  if (!refused) return Decided::go;
  err << message(text::nothing_done_ranks, {shown}) << std::endl;
  mark.unmake_root();
  return Decided::refused;
}

}  // namespace

Decided check(const Plan& plan, Operation op, int rank, std::ostream& err, int ranks) {
  const std::string where = root_directory(plan);
  const std::string shown = shown_path(where, fsys::text_encoding());
  Mark mark;
  Packed decided;
  if (rank == 0) decided = leave_mark(mark, where, shown, op, err);
  broadcast(decided, rank);
  const auto d = static_cast<Decided>(decided.number());
  const std::string token = decided.text();
  if (d != Decided::go) {
    if (rank == 0 && d == Decided::refused) mark.unmake_root();
    return d;
  }
  Packed seen;
  if (rank != 0) seen = what_was_seen(where, token);
  // Every rank has read the mark once all are past this.
  MPI_Request request;
  MPI_Ibarrier(MPI_COMM_WORLD, &request);
  if (rank == 0)
    wait_removing(request, mark);
  else
    MPI_Wait(&request, MPI_STATUS_IGNORE);
  mark.remove();
  std::vector<Packed> each = gather(seen, rank, ranks);
  Packed verdict;
  if (rank == 0) verdict.put(static_cast<std::uint64_t>(judge_seen(each, mark, shown, err)));
  broadcast(verdict, rank);
  return static_cast<Decided>(verdict.number());
}

}  // namespace guard
