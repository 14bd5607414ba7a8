#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/internal/system_facts.h"
#include "base/message.h"
#include "shown.h"
#include "wtree_texts.h"

void Picture::add(const Sample& s) {
  std::lock_guard lock(mutex_);
  if (seen_++ % skip_ != 0) return;
  samples_.push_back(s);
  if (samples_.size() < most_samples) return;
  // Half the samples, and from now on half as many kept.
  std::vector<Sample> kept;
  for (std::size_t i = 0; i < samples_.size(); i += 2) kept.push_back(std::move(samples_[i]));
  samples_ = std::move(kept);
  skip_ *= 2;
}

namespace {

// The kinds' colours: told apart on screen and in grey.
const char* const colours[op_kinds] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                       "#8c564b", "#e377c2", "#7f7f7f", "#17becf"};

// Text for the picture: markup escaped, control characters as spaces, bytes that are no
// character of the program's encoding (a label or root given in another) as U+FFFD, so that
// the picture stays well-formed XML.
std::string escaped(std::string_view raw) {
  constexpr char unknown = '\x1A';  // a control character: none is left after escaping
  const std::string text = well_formed(raw, fsys::text_encoding(), std::string_view(&unknown, 1));
  std::string e;
  for (const char c : text) {
    switch (c) {
      case unknown:
        e += "&#xFFFD;";
        break;
      case '&':
        e += "&amp;";
        break;
      case '<':
        e += "&lt;";
        break;
      case '>':
        e += "&gt;";
        break;
      case '"':
        e += "&quot;";
        break;
      default:
        // Control characters are no XML: shown as a space.
        e += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return e;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// A tick's label: 1, 2.5, 10k, 1.5M.
std::string tick(double v) {
  char b[32];
  if (v >= 1e6)
    std::snprintf(b, sizeof b, "%gM", v / 1e6);
  else if (v >= 1e4)
    std::snprintf(b, sizeof b, "%gk", v / 1e3);
  else
    std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// A round step for about `n` ticks over 0 .. `most`.
double step_for(double most, int n) {
  if (most <= 0) return 1;
  const double raw = most / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}

// The frame of a chart: its place, its axes' ranges, and how to map into them.
struct Frame {
  double left, top, width, height;
  double x_most, y_least, y_most;
  bool log_y = false;
  double x(double v) const { return left + width * (x_most > 0 ? v / x_most : 0); }
  double y(double v) const {
    if (log_y) {
      const double a = std::log10(y_least), b = std::log10(y_most);
      return top + height * (1 - (std::log10(std::max(v, y_least)) - a) / (b - a));
    }
    return top + height * (1 - (y_most > 0 ? v / y_most : 0));
  }
};

void axes(std::string& out, const Frame& f, std::string_view x_title, std::string_view y_title,
          const std::vector<std::pair<double, std::string>>& x_ticks,
          const std::vector<std::pair<double, std::string>>& y_ticks) {
  out += "<g stroke=\"#000\" stroke-width=\"1\">\n";
  out += "<line x1=\"" + number(f.left) + "\" y1=\"" + number(f.top + f.height) + "\" x2=\"" +
         number(f.left + f.width) + "\" y2=\"" + number(f.top + f.height) + "\"/>\n";
  out += "<line x1=\"" + number(f.left) + "\" y1=\"" + number(f.top) + "\" x2=\"" + number(f.left) +
         "\" y2=\"" + number(f.top + f.height) + "\"/>\n</g>\n";
  out += "<g font-size=\"11\" fill=\"#000\">\n";
  for (const auto& [x, label] : x_ticks)
    out += "<text x=\"" + number(x) + "\" y=\"" + number(f.top + f.height + 14) +
           "\" text-anchor=\"middle\">" + escaped(label) + "</text>\n";
  for (const auto& [y, label] : y_ticks)
    out += "<text x=\"" + number(f.left - 6) + "\" y=\"" + number(y + 4) +
           "\" text-anchor=\"end\">" + escaped(label) + "</text>\n<line x1=\"" + number(f.left) +
           "\" y1=\"" + number(y) + "\" x2=\"" + number(f.left + f.width) + "\" y2=\"" + number(y) +
           "\" stroke=\"#ddd\"/>\n";
  out += "<text x=\"" + number(f.left + f.width / 2) + "\" y=\"" + number(f.top + f.height + 32) +
         "\" text-anchor=\"middle\">" + escaped(x_title) + "</text>\n";
  out += "<text transform=\"translate(" + number(f.left - 52) + "," + number(f.top + f.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + escaped(y_title) + "</text>\n</g>\n";
}

constexpr double picture_width = 960, picture_height = 760;
using Seen = std::array<bool, op_kinds>;

// The prolog, the canvas and the title's lines with the command under them.
void draw_head(std::string& out, const std::vector<std::string>& title, std::string_view command) {
  out = fsys::text_encoding() == fsys::Encoding::gbk
            ? "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
            : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(picture_width) +
         "\" height=\"" + number(picture_height) + "\" viewBox=\"0 0 " + number(picture_width) +
         " " + number(picture_height) +
         "\" font-family=\"sans-serif, Noto Sans CJK SC, WenQuanYi Micro Hei, SimSun\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n<title>";
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (i) out += ' ';
    out += escaped(title[i]);
  }
  out += "</title>\n";
  double y = 20;
  for (std::size_t i = 0; i < title.size(); ++i, y += 15)
    out += "<text x=\"20\" y=\"" + number(y) + "\" font-size=\"" + number(i ? 11 : 15) + "\">" +
           escaped(title[i]) + "</text>\n";
  out += "<text x=\"20\" y=\"" + number(y) + "\" font-size=\"10\" fill=\"#444\">" +
         escaped(command) + "</text>\n";
}

// Where each phase began, across the rates' frame.
void draw_phases(std::string& out, const Frame& rates,
                 const std::vector<Picture::Sample>& samples) {
  std::string last;
  for (const Picture::Sample& s : samples) {
    const std::string name = s.phase + ' ' + std::to_string(s.iteration);
    if (name == last) continue;
    last = name;
    const double x = rates.x(s.seconds);
    out += "<line x1=\"" + number(x) + "\" y1=\"" + number(rates.top) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(rates.top + rates.height) +
           "\" stroke=\"#bbb\" stroke-dasharray=\"3,3\"/>\n<text x=\"" + number(x + 2) + "\" y=\"" +
           number(rates.top + 10) + "\" font-size=\"9\" fill=\"#555\">" + escaped(name) +
           "</text>\n";
  }
}

// The rates over time, a line a kind, with the phases; the kinds that happened into `seen`.
void draw_rates(std::string& out, const std::vector<Picture::Sample>& samples, Seen& seen) {
  double seconds = 0, most = 0;
  for (const Picture::Sample& s : samples) {
    seconds = std::max(seconds, s.seconds);
    for (std::size_t k = 0; k < op_kinds; ++k) {
      most = std::max(most, s.rate[k]);
      seen[k] = seen[k] || s.rate[k] > 0;
    }
  }
  const double y_step = step_for(most, 5), x_step = step_for(seconds, 8);
  Frame rates{80,
              76,
              picture_width - 220,
              280,
              std::max(seconds, x_step),
              0,
              std::max(y_step, std::ceil(most / y_step) * y_step)};
  std::vector<std::pair<double, std::string>> x_ticks, y_ticks;
  for (double v = 0; v <= rates.x_most + 1e-9; v += x_step)
    x_ticks.emplace_back(rates.x(v), tick(v));
  for (double v = 0; v <= rates.y_most + 1e-9; v += y_step)
    y_ticks.emplace_back(rates.y(v), tick(v));
  out += "<text x=\"80\" y=\"66\" font-size=\"13\">" + escaped(text::picture_rates) + "</text>\n";
  axes(out, rates, text::picture_seconds, text::picture_per_second, x_ticks, y_ticks);
  draw_phases(out, rates, samples);
  for (std::size_t k = 0; k < op_kinds; ++k) {
    if (!seen[k]) continue;
    std::string points;
    for (const Picture::Sample& s : samples)
      points += number(rates.x(s.seconds)) + ',' + number(rates.y(s.rate[k])) + ' ';
    out += "<polyline fill=\"none\" stroke=\"" + std::string(colours[k]) +
           "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
  }
}

constexpr double quantiles[] = {0.5, 0.9, 0.99, 0.999};
const char* const shades[] = {"#9ecae1", "#4292c6", "#2171b5", "#08306b"};

// Each kind's percentiles as bars in its slot of the frame, and their legend.
void draw_bars(std::string& out, const Frame& lat, const Meter& all,
               const std::vector<std::size_t>& kinds, double slot) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Histogram& h = all[static_cast<Op>(kinds[i])].latency;
    for (std::size_t q = 0; q < 4; ++q) {
      const double bar = slot / 6, x = lat.left + slot * static_cast<double>(i) +
                                       bar * (1 + static_cast<double>(q));
      const double y = lat.y(static_cast<double>(h.quantile(quantiles[q])) / 1e3);
      out += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(bar * 0.9) +
             "\" height=\"" + number(lat.top + lat.height - y) + "\" fill=\"" + shades[q] +
             "\"/>\n";
    }
  }
  const char* const percentiles[] = {"p50", "p90", "p99", "p99.9"};
  for (std::size_t q = 0; q < 4; ++q) {
    const double y = 440 + 16 * static_cast<double>(q);
    out += "<rect x=\"" + number(picture_width - 120) + "\" y=\"" + number(y) +
           "\" width=\"12\" height=\"12\" fill=\"" + shades[q] + "\"/>\n<text x=\"" +
           number(picture_width - 102) + "\" y=\"" + number(y + 10) + "\" font-size=\"11\">" +
           percentiles[q] + "</text>\n";
  }
}

// The latencies, each kind's percentiles over the whole run, on a logarithmic scale; the kinds
// timed into `seen`.
void draw_latencies(std::string& out, const PhaseSummary& summary,
                    const std::vector<Operation>& order, Seen& seen) {
  Meter all;
  for (const Operation phase : order)
    for (std::size_t k = 0; k < op_kinds; ++k)
      all[static_cast<Op>(k)].merge(summary.cell(phase, static_cast<Op>(k)).totals);
  double least = 1e18, greatest = 0;
  std::vector<std::size_t> kinds;
  for (std::size_t k = 0; k < op_kinds; ++k) {
    const Histogram& h = all[static_cast<Op>(k)].latency;
    if (h.count() == 0) continue;
    seen[k] = true;
    kinds.push_back(k);
    least = std::min(least, static_cast<double>(std::max<std::uint64_t>(h.quantile(0.5), 1)) / 1e3);
    greatest = std::max(greatest, static_cast<double>(h.quantile(0.999)) / 1e3);
  }
  if (greatest <= 0) return;
  const double low = std::pow(10.0, std::floor(std::log10(least))),
               high = std::pow(10.0, std::ceil(std::log10(greatest * 1.01)));
  Frame lat{80, 440, picture_width - 220, 240, 1, low, std::max(high, low * 10), true};
  std::vector<std::pair<double, std::string>> decades;
  for (double v = lat.y_least; v <= lat.y_most * 1.0001; v *= 10)
    decades.emplace_back(lat.y(v), tick(v));
  std::vector<std::pair<double, std::string>> names;
  const double slot = lat.width / static_cast<double>(std::max<std::size_t>(kinds.size(), 1));
  for (std::size_t i = 0; i < kinds.size(); ++i)
    names.emplace_back(lat.left + slot * (static_cast<double>(i) + 0.5),
                       op_name(static_cast<Op>(kinds[i])));
  out +=
      "<text x=\"80\" y=\"432\" font-size=\"13\">" + escaped(text::picture_latency) + "</text>\n";
  axes(out, lat, text::picture_operation, text::picture_microseconds, names, decades);
  draw_bars(out, lat, all, kinds, slot);
}

// The kinds' legend: a line of each one's colour and its name.
void draw_legend(std::string& out, const Seen& seen) {
  double y = 60;
  for (std::size_t k = 0; k < op_kinds; ++k) {
    if (!seen[k]) continue;
    out += "<line x1=\"" + number(picture_width - 120) + "\" y1=\"" + number(y + 6) + "\" x2=\"" +
           number(picture_width - 100) + "\" y2=\"" + number(y + 6) + "\" stroke=\"" + colours[k] +
           "\" stroke-width=\"3\"/>\n<text x=\"" + number(picture_width - 94) + "\" y=\"" +
           number(y + 10) + "\" font-size=\"11\">" + op_name(static_cast<Op>(k)) + "</text>\n";
    y += 16;
  }
}

}  // namespace

std::string Picture::svg(const std::vector<std::string>& title, std::string_view command,
                         const PhaseSummary& summary, const std::vector<Operation>& order) const {
  std::lock_guard lock(mutex_);
  std::string out;
  Seen seen{};
  draw_head(out, title, command);
  draw_rates(out, samples_, seen);
  draw_latencies(out, summary, order, seen);
  draw_legend(out, seen);
  out += "</svg>\n";
  return out;
}
