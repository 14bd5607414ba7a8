// The latencies: for each phase and kind, all iterations together, the latency at each
// percentile from the shortest call (p0) to the longest (p100), the percentile on a scale of
// 1 - p's decades (so that the tail gets the room the median does), the microseconds on a
// logarithmic one; a marker where the curve passes the mean.
#include <algorithm>
#include <cmath>

#include "picture_parts.h"
#include "wtree_texts.h"

namespace drawing {

namespace {

constexpr double plot_height = 340, legend_row = 17;
// The percentiles' places: -log10(1 - p), p100 a decade past p99.99.
constexpr double p9999 = 4, p100 = 5, place_step = 0.05;
// The phases told apart by their dashes (the kinds by their colours, as in the rates).
constexpr const char* dashes[] = {"", "7,4", "2,3", "9,3,2,3", "4,4", "12,4", "1,3", "6,2,2,2"};
constexpr double least_us = 0.01;  // what a clock may read as no time at all is drawn as this

struct Series {
  Operation phase;
  std::size_t phase_index, kind;
  const Histogram* latency;
};

std::vector<Series> series_of(const PhaseSummary& summary, const std::vector<Operation>& order) {
  std::vector<Series> all;
  std::vector<Operation> phases;
  for (const Operation p : order)
    if (std::find(phases.begin(), phases.end(), p) == phases.end()) phases.push_back(p);
  for (std::size_t i = 0; i < phases.size(); ++i)
    for (std::size_t k = 0; k < op_kinds; ++k) {
      const Histogram& h = summary.cell(phases[i], static_cast<Op>(k)).totals.latency;
      if (h.count() != 0) all.push_back({phases[i], i, k, &h});
    }
  return all;
}

double us(std::uint64_t ns) { return std::max(static_cast<double>(ns) / 1e3, least_us); }

// The curve's points: (place of the percentile, microseconds).
std::vector<std::pair<double, double>> curve(const Histogram& h) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i * place_step <= p9999 + 1e-9; ++i) {
    const double place = i * place_step;
    points.emplace_back(place, us(h.quantile(1 - std::pow(10.0, -place))));
  }
  points.emplace_back(p100, us(h.max()));
  return points;
}

// Where the curve passes `mean`: between the two points around it (it only rises).
double place_of(const std::vector<std::pair<double, double>>& points, double mean) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].second < mean) continue;
    if (i == 0 || points[i].second <= points[i - 1].second) return points[i].first;
    const auto [a, va] = points[i - 1];
    const auto [b, vb] = points[i];
    return a + (b - a) * (std::log(mean) - std::log(va)) / (std::log(vb) - std::log(va));
  }
  return points.back().first;
}

std::string series_attributes(const Series& s) {
  return attribute("data-phase", phase_name(s.phase)) +
         attribute("data-kind", op_name(static_cast<Op>(s.kind)));
}

std::string stroke(const Series& s) {
  const char* dash = dashes[s.phase_index % std::size(dashes)];
  return std::string(" fill=\"none\" stroke=\"") + colours[s.kind] + "\" stroke-width=\"1.8\"" +
         (*dash ? std::string(" stroke-dasharray=\"") + dash + '"' : std::string());
}

// A diamond for the mean, centred on (x, y).
std::string diamond(double x, double y, const char* fill) {
  return " d=\"M" + number(x) + " " + number(y - 5) + "L" + number(x + 5) + " " + number(y) + "L" +
         number(x) + " " + number(y + 5) + "L" + number(x - 5) + " " + number(y) + "Z\" fill=\"" +
         fill + "\" stroke=\"#fff\" stroke-width=\"0.8\"";
}

void draw_series(std::string& out, const Frame& f, const Series& s) {
  const std::vector<std::pair<double, double>> points = curve(*s.latency);
  std::string d;
  for (const auto& [place, value] : points)
    (((d += d.empty() ? 'M' : 'L') += number(f.x(place))) += ' ') += number(f.y(value));
  out += "<path class=\"latency\"" + series_attributes(s) + stroke(s) + " d=\"" + d + "\"/>\n";
  const double mean = us(static_cast<std::uint64_t>(s.latency->mean()));
  out += "<path class=\"mean\"" + series_attributes(s) +
         diamond(f.x(place_of(points, mean)), f.y(mean), colours[s.kind]) + "/>\n";
}

// The legend: a sample of each series' line and its name ("phase kind"), in one column or two
// beside the frame, then the mean's marker; where it ends.
double draw_legend(std::string& out, const Frame& f, const std::vector<Series>& all) {
  const std::size_t entries = all.size() + 1;
  const auto fit = static_cast<std::size_t>(f.height / legend_row);
  const std::size_t columns = entries > fit ? 2 : 1;
  const std::size_t rows = (entries + columns - 1) / columns;
  const double column_width = (canvas_width - legend_left - 4) / static_cast<double>(columns);
  for (std::size_t i = 0; i < entries; ++i) {
    const double x = legend_left + column_width * static_cast<double>(i / rows),
                 y = f.top + 8 + legend_row * static_cast<double>(i % rows);
    if (i == all.size()) {
      out += "<path" + diamond(x + 11, y, "#444") + "/>\n<text" + attribute("x", x + 28) +
             attribute("y", y + 4) + " font-size=\"11\">" + escaped(text::picture_mean) +
             "</text>\n";
      break;
    }
    const Series& s = all[i];
    out += "<path class=\"legend\"" + series_attributes(s) + stroke(s) + " d=\"M" + number(x) +
           " " + number(y) + "H" + number(x + 24) + "\"/>\n<text" + attribute("x", x + 28) +
           attribute("y", y + 4) + " font-size=\"11\">" + phase_name(s.phase) + ' ' +
           op_name(static_cast<Op>(s.kind)) + "</text>\n";
  }
  return f.top + 8 + legend_row * static_cast<double>(rows);
}

}  // namespace

double draw_latencies(std::string& out, double top, const PhaseSummary& summary,
                      const std::vector<Operation>& order) {
  const double frame_top = draw_title(out, top, text::picture_latency) + 16;
  const std::vector<Series> all = series_of(summary, order);
  double least = 0, most = 0;
  for (const Series& s : all) {
    least = least > 0 ? std::min(least, us(s.latency->min())) : us(s.latency->min());
    most = std::max(most, us(s.latency->max()));
  }
  Frame f{plot_left,   frame_top,     plot_width,
          plot_height, Axis{0, p100}, most > 0 ? decade_axis(least, most) : Axis{1, 1000, true}};
  const std::vector<Tick> places{{0, "p0"},    {std::log10(2.0), "p50"}, {1, "p90"},    {2, "p99"},
                                 {3, "p99.9"}, {p9999, "p99.99"},        {p100, "p100"}};
  draw_axes(out, f, text::picture_percentile, text::picture_microseconds, places, decades(f.up));
  if (all.empty()) {
    out += "<text" + attribute("x", f.left + f.width / 2) + attribute("y", f.top + f.height / 2) +
           " font-size=\"14\" text-anchor=\"middle\" fill=\"#555\">" +
           escaped(text::picture_no_latency) + "</text>\n";
    return f.bottom() + 44;
  }
  for (const Series& s : all) draw_series(out, f, s);
  return std::max(f.bottom() + 44, draw_legend(out, f, all));
}

}  // namespace drawing
