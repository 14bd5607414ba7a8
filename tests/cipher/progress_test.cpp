// The progress line of a large file: what it shows, how often, and that it goes at the end.
#include <gtest/gtest.h>

#include <sstream>

#include "base/message.h"
#include "cli/jami_texts.h"
#include "cli/progress_line.h"

namespace {

using cli::ProgressLine;
using namespace std::chrono_literals;
constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

TEST(Progress, ShowsPhaseBytesRateAndTimeLeftThenWipes) {
  std::ostringstream screen;
  const ProgressLine::clock::time_point t0{};
  {
    ProgressLine line(screen);
    line.phase("read", 1024 * MiB, t0);
    line.at(10 * MiB, t0 + 1s);
    EXPECT_EQ(screen.str(), "");  // nothing until shown
    line.show();
    line.phase("read", 1024 * MiB, t0);
    line.at(1 * MiB, t0 + 50ms);  // too soon after the last drawing
    line.at(256 * MiB, t0 + 1s);
    line.rename("pass 2");
    line.at(512 * MiB, t0 + 2s);
    line.phase("flush", 0, t0 + 2s);  // a total not known: no time left
    line.at(300 * MiB, t0 + 3s);
  }  // wiped on the way out
  const std::string lines[] = {
      message(cli_text::progress_of, {"read", "0", "1024"}),
      message(cli_text::progress_of_rate, {"read", "256", "1024", "256", "3"}),
      message(cli_text::progress_of_rate, {"pass 2", "512", "1024", "256", "2"}),
      message(cli_text::progress_bytes, {"flush", "0"}),
      message(cli_text::progress_rate, {"flush", "300", "300"}),
  };
  // Each drawing goes over the one before, blanks covering what a longer one left.
  std::string want;
  std::size_t shown = 0;
  for (const std::string& l : lines) {
    want.append("\r").append(l);
    if (l.size() < shown) want.append(shown - l.size(), ' ').append("\r").append(l);
    shown = l.size();
  }
  want.append("\r").append(shown, ' ').append("\r");
  EXPECT_EQ(screen.str(), want);
}

}  // namespace
