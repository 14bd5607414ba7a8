// What the picture's charts are drawn with: the canvas's layout, text made safe for XML and
// measured for placing, axes (linear or logarithmic) with their ticks, and the two charts.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"

namespace drawing {

// The canvas: legible at its own width in a report, the charts beside their legends.
inline constexpr double canvas_width = 1200, plot_left = 90, plot_width = 850,
                        legend_left = plot_left + plot_width + 24;

// The kinds' colours: told apart on screen and in grey.
inline constexpr const char* colours[op_kinds] = {"#1f77b4", "#ff7f0e", "#2ca02c",
                                                  "#d62728", "#9467bd", "#8c564b",
                                                  "#e377c2", "#7f7f7f", "#17becf"};

// Text for the picture: markup escaped, control characters as spaces, bytes that are no
// character of the program's encoding (a label or root given in another) as U+FFFD.
std::string escaped(std::string_view raw);
// About how wide `raw` is drawn at font size `size`, from its characters: never much less.
double text_width(std::string_view raw, double size);
// `raw` in lines no wider than `width` at font size `size`: broken at spaces, a word wider
// than a line between its characters; each line escaped.
std::vector<std::string> wrapped(std::string_view raw, double width, double size);

std::string number(double v);
// A tick's label: 0.1, 2.5, 1k, 10k, 1.5M.
std::string tick(double v);
// A round step for about `n` ticks over 0 .. `most`.
double step_for(double most, int n);
// ` name="value"`, for the elements' attributes.
std::string attribute(const char* name, double value);
std::string attribute(const char* name, std::string_view value);

// An axis's values at its two ends, linear or logarithmic.
struct Axis {
  double least = 0, most = 1;
  bool log = false;
  double fraction(double v) const {
    if (log) return (std::log10(v) - std::log10(least)) / (std::log10(most) - std::log10(least));
    return most > least ? (v - least) / (most - least) : 0;
  }
};

// A chart's plotting area and its axes' ranges.
struct Frame {
  double left, top, width, height;
  Axis across, up;
  double x(double v) const { return left + width * across.fraction(v); }
  double y(double v) const { return top + height * (1 - up.fraction(v)); }
  double bottom() const { return top + height; }
  double right() const { return left + width; }
};

struct Tick {
  double value;
  std::string label;  // none: a minor tick, a fainter line
};
// A logarithmic axis's decades, labelled, with 2 to 9 of each between them (2 and 5 labelled
// too over no more than two decades).
std::vector<Tick> decades(const Axis& a);
// A logarithmic axis over `least` .. `most` (both > 0), widened to whole decades.
Axis decade_axis(double least, double most);

// The frame's axes: grid lines at the ticks, their labels and the axes' titles.
void draw_axes(std::string& out, const Frame& f, std::string_view x_title, std::string_view y_title,
               const std::vector<Tick>& xs, const std::vector<Tick>& ys);
// A chart's title, its first line's baseline at `y`: where its last line's is.
double draw_title(std::string& out, double y, std::string_view title);

// The charts, each from `top` down; each returns where it ends.
double draw_rates(std::string& out, double top, const std::vector<Picture::Stretch>& stretches,
                  std::uint32_t every, std::uint32_t iterations);
double draw_latencies(std::string& out, double top, const PhaseSummary& summary,
                      const std::vector<Operation>& order);

}  // namespace drawing
