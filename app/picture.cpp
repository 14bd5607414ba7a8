/*
 * Gathers samples of running counts into stretches and draws them as an SVG, together with the
 * latencies of a summary. Samples come in through add, which thins the points when a limit is
 * passed, first within the stretches and then by whole iterations; svg draws what is left. Both
 * hold mutex_, so one thread can sample while another draws.
 */
#include "picture.h"

#include <algorithm>

#include "base/internal/system_facts.h"
#include "picture_parts.h"

namespace {

// Every other point goes: those left are the ones a sampler seeing one in twice as many would
// have kept (point i was the (i + 1) * skip-th seen), and the rates between them stay exact.
std::size_t halve(Picture::Stretch& t) {
  // With skip 1 and four points, the 2nd and 4th seen stay and skip becomes 2, so add next keeps
  // the 6th. Of five points two stay, and 3 is returned for the caller to take off points_.
  std::vector<Picture::Point> kept;
  kept.reserve(t.points.size() / 2);
  for (std::size_t i = 1; i < t.points.size(); i += 2) kept.push_back(t.points[i]);
  const std::size_t dropped = t.points.size() - kept.size();
  t.points = std::move(kept);
  t.skip *= 2;
  return dropped;
}

// Iteration 0 is tested first, as iteration - 1 would wrap around. With every 4, iterations 1, 5
// and 9 stay; every_ only doubles, so one refused before is not wanted later.
bool kept_iteration(std::uint32_t iteration, std::uint32_t every) {
  return iteration == 0 || (iteration - 1) % every == 0;
}

}  // namespace

void Picture::add(const Sample& s) {
  std::lock_guard lock(mutex_);
  if (!kept_iteration(s.iteration, every_)) return;
  // Compared with the last stretch alone, so the samples of one phase must come without others
  // between them.
  if (stretches_.empty() || stretches_.back().phase != s.phase ||
      stretches_.back().iteration != s.iteration || stretches_.back().began != s.began)
    stretches_.push_back({s.phase, s.iteration, s.began, {}, std::nullopt, 0, 1});
  Stretch& t = stretches_.back();
  const Point p{s.seconds, s.counts};
  if (++t.seen % t.skip != 0) {
    t.latest = p;
    return;
  }
  t.points.push_back(p);
  t.latest.reset();
  ++points_;
  if (t.points.size() >= per_stretch_) points_ -= halve(t);
  // May erase the stretch t refers to, so t must not be used after it.
  if (points_ > most_points) keep_within_bounds();
}

// Expects mutex_ to be held. When per_stretch_ falls from 512 to 256, a stretch of 300 points is
// halved to 150 and one of 200 stays as it is.
void Picture::keep_within_bounds() {
  // The limit on every_ keeps the doubling from overflowing and ends the loop even if iteration 0
  // alone holds too many points.
  while (points_ > most_points && every_ < (1u << 30)) {
    if (per_stretch_ > least_a_stretch) {
      per_stretch_ /= 2;
      for (Stretch& t : stretches_)
        while (t.points.size() >= per_stretch_) points_ -= halve(t);
      continue;
    }
    // As short as they go: fewer iterations, each drawn whole.
    every_ *= 2;
    // The predicate also takes the points off points_, which works because erase_if asks it once
    // per stretch.
    std::erase_if(stretches_, [this](const Stretch& t) {
      if (kept_iteration(t.iteration, every_)) return false;
      points_ -= t.points.size();
      return true;
    });
  }
}

namespace {

using namespace drawing;

// The title's lines and the command under them, wrapped to the canvas; where they end.
double draw_head(std::string& out, const std::vector<std::string>& title,
                 std::string_view command) {
  out += "<title>";
  for (std::size_t i = 0; i < title.size(); ++i) (out += i ? " " : "") += escaped(title[i]);
  out += "</title>\n";
  double y = 28;
  for (std::size_t i = 0; i < title.size(); ++i) {
    const double size = i ? 13 : 18;
    for (const std::string& line : wrapped(title[i], canvas_width - 40, size)) {
      out += "<text x=\"20\"" + attribute("y", y) + attribute("font-size", size) +
             (i ? "" : " font-weight=\"bold\"") + ">" + line + "</text>\n";
      y += size + 5;
    }
  }
  constexpr double size = 12;
  out += "<g class=\"command\" font-size=\"12\" fill=\"#444\">\n";
  for (const std::string& line : wrapped(command, canvas_width - 40, size)) {
    out += "<text x=\"20\"" + attribute("y", y) + ">" + line + "</text>\n";
    y += size + 4;
  }
  out += "</g>\n";
  return y;
}

}  // namespace

std::string Picture::svg(const std::vector<std::string>& title, std::string_view command,
                         const PhaseSummary& summary, const std::vector<Operation>& order,
                         std::uint32_t iterations) const {
  std::lock_guard lock(mutex_);
  // Drawn before the root element, whose height is known only once the latencies say where they
  // end.
  std::string body;
  double y = draw_head(body, title, command);
  y = draw_rates(body, y + 22, stretches_, every_, iterations);
  y = draw_latencies(body, y + 30, summary, order);
  const double height = std::ceil(y + 20);
  std::string out = fsys::text_encoding() == fsys::Encoding::gbk
                        ? "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                        : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attribute("width", canvas_width) +
         attribute("height", height) + " viewBox=\"0 0 " + number(canvas_width) + " " +
         number(height) +
         "\" font-family=\"sans-serif, Noto Sans CJK SC, WenQuanYi Micro Hei, SimSun\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += body;
  out += "</svg>\n";
  return out;
}
