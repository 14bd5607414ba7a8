// Two threads of a program converting files at once, each with a named new file (run with
// the no_tmpfile preload, as its test is): their names come from one generator, and their
// guards overlap (one made, the other made, the first gone, the other gone). Afterwards the
// signals are the program's again: SIGINT ends it. Built with ThreadSanitizer by the
// `threads` preset as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "cipher/command.h"
#include "cipher/jami.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

int jami_files_in(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    n += e.path().filename().string().starts_with(".jami-") ? 1 : 0;
  return n;
}

void overlapping_conversions(const std::string& dir) {
  const std::string a = dir + "/a", b = dir + "/b";
  if (mkfifo(a.c_str(), 0600) != 0 || mkfifo(b.c_str(), 0600) != 0) std::_Exit(3);
  jami_command::Failure fa, fb;
  std::thread first([&] { fa = jami_command::encrypt_file({a}, {dir + "/out-a"}); });
  std::thread second([&] { fb = jami_command::encrypt_file({b}, {dir + "/out-b"}); });
  // Both new files are made (and guarded) before either input gives a byte.
  const int wa = open(a.c_str(), O_WRONLY | O_CLOEXEC), wb = open(b.c_str(), O_WRONLY | O_CLOEXEC);
  while (jami_files_in(dir) < 2) std::this_thread::yield();
  const std::string text_a(3 << 20, 'a'), text_b(1 << 20, 'b');
  if (write(wa, text_a.data(), text_a.size()) != static_cast<ssize_t>(text_a.size())) std::_Exit(4);
  close(wa);
  first.join();  // the first guard goes while the second stands
  if (write(wb, text_b.data(), text_b.size()) != static_cast<ssize_t>(text_b.size())) std::_Exit(4);
  close(wb);
  second.join();
  if (fa || fb || read_file(dir + "/out-a") != jami::encryptFiveTimes(text_a) ||
      read_file(dir + "/out-b") != jami::encryptFiveTimes(text_b) || jami_files_in(dir) != 0)
    std::_Exit(5);
  std::error_code ignored;
  fs::remove_all(dir, ignored);  // ended by the signal, no destructor runs: its place goes now
  raise(SIGINT);
  std::_Exit(0);  // SIGINT did not end the process
}

TEST(Threads, OverlappingGuardsLeaveSigintToEndTheProcess) {
  const TempDir d;
  const int probe = openat(AT_FDCWD, d.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "unnamed files are at hand here: run with the no_tmpfile preload";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(overlapping_conversions(d.path()), testing::KilledBySignal(SIGINT), "");
}

}  // namespace
