/*
 * Turns byte counts into the text of the progress line and passes it to the meter for timing and
 * drawing. Call phase() before at(), since a drawn line uses the phase's name and total; until
 * show(), both just store their values.
 */
#include "progress_line.h"

#include "base/message.h"
#include "jami_texts.h"

namespace cli {

namespace {

// Rounds down: 1,572,864 bytes give "1".
std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20); }

}  // namespace

void ProgressLine::phase(std::string name, std::uint64_t total, clock::time_point now) {
  name_ = std::move(name);
  total_ = total;
  done_ = 0;
  meter_.restart(now);
  if (shown_) draw(now);
}

void ProgressLine::at(std::uint64_t done, clock::time_point now) {
  done_ = done;
  if (shown_ && meter_.due(now)) draw(now);
}

void ProgressLine::draw(clock::time_point now) {
  const ProgressMeter::Pace pace = meter_.pace(done_, total_, now);
  const auto per_second = mib(pace.per_second);
  std::string line;
  // Tested first because without a total there is no time left to show.
  if (total_ == 0) {
    line = pace.known ? message(cli_text::progress_rate, {name_, mib(done_), per_second})
                      : message(cli_text::progress_bytes, {name_, mib(done_)});
  } else if (pace.known) {
    line = message(cli_text::progress_of_rate,
                   {name_, mib(done_), mib(total_), per_second, std::to_string(pace.seconds_left)});
  } else {
    line = message(cli_text::progress_of, {name_, mib(done_), mib(total_)});
  }
  meter_.draw(line, now);
}

}  // namespace cli
