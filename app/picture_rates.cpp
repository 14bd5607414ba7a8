// The rates over time: each phase's iteration apart, each kind's rate held as a step over each
// interval between two samples, on a logarithmic scale so that a fast phase leaves a slow one
// legible; nothing drawn where nothing was sampled, or where nothing was done.
#include <algorithm>

#include "base/message.h"
#include "picture_parts.h"
#include "wtree_texts.h"

namespace drawing {

namespace {

constexpr double plot_height = 340;
constexpr std::size_t label_rows = 3;
constexpr double label_size = 11, label_row = 14;
// Samples closer than this many pixels apart are drawn as one step (their counts give its
// rate): no more steps than the eye can tell apart.
constexpr double least_step = 2.0;

struct Step {
  double from, to, rate;
};

// One kind's steps in one stretch.
struct Series {
  const Picture::Stretch* stretch;
  std::size_t kind;
  std::vector<Step> steps;
};

// The stretch's points that make steps at least `least_step` wide (the last one always: the
// phase's end), with its start as a point of no counts before them.
std::vector<Picture::Point> drawn_points(const Picture::Stretch& t, const Frame& f) {
  std::vector<Picture::Point> all = t.points;
  if (t.latest) all.push_back(*t.latest);
  std::vector<Picture::Point> kept{{t.began, {}}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (f.x(all[i].seconds) - f.x(kept.back().seconds) >= least_step)
      kept.push_back(all[i]);
    else if (i + 1 == all.size())  // the end, too close to the step before: that step's end
      kept.size() > 1 ? void(kept.back() = all[i]) : kept.push_back(all[i]);
  }
  return kept;
}

std::vector<Series> series_of(const std::vector<Picture::Stretch>& stretches, const Frame& f) {
  std::vector<Series> all;
  for (const Picture::Stretch& t : stretches) {
    const std::vector<Picture::Point> points = drawn_points(t, f);
    for (std::size_t k = 0; k < op_kinds; ++k) {
      if (points.back().counts[k] == 0) continue;
      Series s{&t, k, {}};
      for (std::size_t i = 1; i < points.size(); ++i) {
        const Picture::Point &a = points[i - 1], &b = points[i];
        const double span = b.seconds - a.seconds;
        const std::uint64_t done = b.counts[k] >= a.counts[k] ? b.counts[k] - a.counts[k] : 0;
        s.steps.push_back({a.seconds, b.seconds, span > 0 ? static_cast<double>(done) / span : 0});
      }
      all.push_back(std::move(s));
    }
  }
  return all;
}

// The rates' axis: whole decades over the rates drawn, at most six of them below the fastest.
Axis rate_axis(const std::vector<Series>& all) {
  double least = 0, most = 0;
  for (const Series& s : all)
    for (const Step& step : s.steps)
      if (step.rate > 0) {
        least = least > 0 ? std::min(least, step.rate) : step.rate;
        most = std::max(most, step.rate);
      }
  if (most <= 0) return {1, 10, true};
  Axis a = decade_axis(least, most);
  a.least = std::max(a.least, a.most / 1e6);
  return a;
}

// A series as one path: a step a horizontal line, joined to the next by a vertical one; broken
// where a step is not drawn (nothing done, or below the axis).
std::string path_of(const Series& s, const Frame& f) {
  std::string d;
  bool open = false;
  std::string last_y;
  for (const Step& step : s.steps) {
    if (step.rate < f.up.least) {
      open = false;
      continue;
    }
    const std::string y = number(f.y(step.rate));
    // Appended piece by piece: a literal before a temporary string is what GCC 12 misjudges.
    if (!open)
      (((d += 'M') += number(f.x(step.from))) += ' ') += y;
    else if (y != last_y)
      (d += 'V') += y;
    (d += 'H') += number(f.x(step.to));
    open = true;
    last_y = y;
  }
  return d;
}

std::string stretch_name(const Picture::Stretch& t, std::uint32_t iterations) {
  return iterations > 1
             ? t.phase + ' ' + std::to_string(t.iteration) + '/' + std::to_string(iterations)
             : t.phase;
}

// Where each stretch began: a dashed line across the frame, and its name in the first of the
// rows above the frame where it fits beside those before it, its line going down past no name
// in the rows below (no name where none has room).
void draw_starts(std::string& out, const Frame& f, double band_top,
                 const std::vector<Picture::Stretch>& stretches, std::uint32_t iterations) {
  std::array<double, label_rows> row_end;
  row_end.fill(-1e9);
  for (const Picture::Stretch& t : stretches) {
    const double x = f.x(t.began);
    const std::string name = stretch_name(t, iterations);
    const double w = text_width(name, label_size);
    double from = f.top;
    for (std::size_t r = 0; r < label_rows; ++r) {
      const bool clear_below = std::all_of(row_end.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                                           row_end.end(), [x](double end) { return end < x - 2; });
      if (x + 2 < row_end[r] + 6 || x + 2 + w > canvas_width - 8 || !clear_below) continue;
      row_end[r] = x + 2 + w;
      from = band_top + label_row * static_cast<double>(r);
      out += "<text class=\"phase-name\"" + attribute("x", x + 2) +
             attribute("y", from + label_size) + attribute("font-size", label_size) +
             " fill=\"#333\">" + escaped(name) + "</text>\n";
      break;
    }
    out += "<line class=\"phase\"" + attribute("data-phase", t.phase) +
           attribute("data-iteration", std::to_string(t.iteration)) + attribute("x1", x) +
           attribute("y1", from) + attribute("x2", x) + attribute("y2", f.bottom()) +
           " stroke=\"#888\" stroke-dasharray=\"4,3\"/>\n";
  }
}

void draw_kinds_legend(std::string& out, const Frame& f, const std::vector<Series>& all) {
  std::array<bool, op_kinds> seen{};
  for (const Series& s : all) seen[s.kind] = true;
  double y = f.top + 8;
  for (std::size_t k = 0; k < op_kinds; ++k) {
    if (!seen[k]) continue;
    out += "<line" + attribute("x1", legend_left) + attribute("y1", y) +
           attribute("x2", legend_left + 24) + attribute("y2", y) + " stroke=\"" + colours[k] +
           "\" stroke-width=\"2.5\"/>\n<text" + attribute("x", legend_left + 30) +
           attribute("y", y + 4) + " font-size=\"12\">" + op_name(static_cast<Op>(k)) + "</text>\n";
    y += 18;
  }
}

}  // namespace

double draw_rates(std::string& out, double top, const std::vector<Picture::Stretch>& stretches,
                  std::uint32_t every, std::uint32_t iterations) {
  std::string title(text::picture_rates);
  if (every > 1) (title += ' ') += message(text::picture_thinned, {std::to_string(every)});
  const double band_top = draw_title(out, top, title) + 10;
  double seconds = 0;
  for (const Picture::Stretch& t : stretches)
    seconds = std::max({seconds, t.began, t.latest ? t.latest->seconds : 0,
                        t.points.empty() ? 0 : t.points.back().seconds});
  const double x_step = step_for(seconds, 10);
  Frame f{plot_left,   band_top + label_row * label_rows + 4, plot_width,
          plot_height, Axis{0, std::max(seconds, x_step)},    Axis{}};
  const std::vector<Series> all = series_of(stretches, f);
  f.up = rate_axis(all);
  std::vector<Tick> xs;
  for (double v = 0; v <= f.across.most + 1e-9; v += x_step) xs.push_back({v, tick(v)});
  draw_axes(out, f, text::picture_seconds, text::picture_per_second, xs, decades(f.up));
  draw_starts(out, f, band_top, stretches, iterations);
  for (const Series& s : all) {
    const std::string d = path_of(s, f);
    if (d.empty()) continue;
    out += "<path class=\"rate\"" + attribute("data-phase", s.stretch->phase) +
           attribute("data-iteration", std::to_string(s.stretch->iteration)) +
           attribute("data-kind", op_name(static_cast<Op>(s.kind))) + " fill=\"none\" stroke=\"" +
           colours[s.kind] + "\" stroke-width=\"1.6\" stroke-linejoin=\"round\" d=\"" + d +
           "\"/>\n";
  }
  draw_kinds_legend(out, f, all);
  return f.bottom() + 44;
}

}  // namespace drawing
