/*
 * Turns text, numbers and axes into pieces of SVG for the drawing code. Raw text is first cleaned
 * to the program's encoding, then measured and cut into lines, and escaped last, since an escaped
 * ampersand would otherwise be measured as five characters. Callers therefore pass raw text to
 * escaped, text_width, wrapped and the text form of attribute, but write the lines that wrapped
 * returns unchanged. decade_axis and decades choose a logarithmic range and its ticks, which
 * draw_axes places through the Frame.
 */
#include "picture_parts.h"

#include <algorithm>
#include <cstdio>

#include "base/internal/system_facts.h"
#include "shown.h"

namespace drawing {

namespace {

constexpr char unknown = '\x1A';  // a control character: none is left after escaping

// Whole characters only: bytes that are none of the program's encoding as `unknown`.
std::string clean(std::string_view raw) {
  return well_formed(raw, fsys::text_encoding(), std::string_view(&unknown, 1));
}

// Bytes of the character at text[i] of a cleaned text.
std::size_t character_size(std::string_view text, std::size_t i) {
  // Reads the length off the first byte, so i must be where a character starts: in UTF-8, 0xC3
  // gives 2, 0xE4 gives 3 and 0xF0 gives 4.
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  if (fsys::text_encoding() == fsys::Encoding::gbk) return 2;
  return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
}

// A character's width in ems: as the widest of the usual sans-serif fonts draws it, so that
// an estimate errs on the wide side; anything beyond ASCII as a full-width one.
double ems(std::string_view character) {
  const char c = character[0];
  if (character.size() > 1 || c == unknown) return 1.0;
  // The order of the tests matters: I, M and W have widths of their own and must be found before
  // the range of capitals takes them.
  if (std::string_view(" .,:;!|'ijl").find(c) != std::string_view::npos) return 0.34;
  if (std::string_view("ftrI-/()[]{}\"").find(c) != std::string_view::npos) return 0.45;
  if (std::string_view("mwMW@%").find(c) != std::string_view::npos) return 1.0;
  if (c >= 'A' && c <= 'Z') return 0.78;
  return 0.64;
}

// Going byte by byte is enough in both encodings, as no later byte of a UTF-8 or GBK character
// equals one of the marks replaced here. The numeric reference for unknown is plain ASCII, so it
// can be written in GBK too, which has no such character. The cast to unsigned keeps bytes from
// 0x80 up from counting as negative and turning into spaces.
std::string markup(std::string_view text) {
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

// At size 10, "mi" is (1.0 + 0.34) * 10 = 13.4 wide.
double width_of(std::string_view text, double size) {
  double w = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = std::min(character_size(text, i), text.size() - i);
    w += ems(text.substr(i, n));
    i += n;
  }
  return w * size;
}

}  // namespace

std::string escaped(std::string_view raw) { return markup(clean(raw)); }

double text_width(std::string_view raw, double size) { return width_of(clean(raw), size); }

// Fills lines word by word; runs of spaces count as one, and a text that is empty or all spaces
// gives no lines. At width 30 and size 10, "mm mm" would need 43.4 and becomes two lines, while
// "mmmmm" is cut into "mmm" and "mm".
std::vector<std::string> wrapped(std::string_view raw, double width, double size) {
  const std::string text = clean(raw);
  std::vector<std::string> lines;
  std::string line;
  const auto put = [&](std::string_view piece) {
    if (!line.empty() && width_of(line + ' ' + std::string(piece), size) <= width) {
      (line += ' ') += piece;
      return;
    }
    if (!line.empty()) lines.push_back(markup(line));
    line.clear();
    // A word wider than a line goes on in the next, between two of its characters.
    for (std::size_t i = 0; i < piece.size();) {
      const std::size_t n = std::min(character_size(piece, i), piece.size() - i);
      // An empty line takes its character however wide it is, so the loop moves on even when width
      // is less than one character.
      if (!line.empty() && width_of(line + std::string(piece.substr(i, n)), size) > width) {
        lines.push_back(markup(line));
        line.clear();
      }
      line += piece.substr(i, n);
      i += n;
    }
  };
  std::size_t from = 0;
  for (std::size_t space; (space = text.find(' ', from)) != std::string::npos; from = space + 1)
    if (space > from) put(std::string_view(text).substr(from, space - from));
  // The last word has no space after it, so the loop above leaves it over.
  if (from < text.size()) put(std::string_view(text).substr(from));
  if (!line.empty()) lines.push_back(markup(line));
  return lines;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// 2500 becomes "2.5k" and 3000000 becomes "3M".
std::string tick(double v) {
  char b[32];
  if (v >= 1e6)
    std::snprintf(b, sizeof b, "%gM", v / 1e6);
  else if (v >= 1e3)
    std::snprintf(b, sizeof b, "%gk", v / 1e3);
  else
    std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The smallest round step with which n steps reach most; n must be above zero. For most 870 and n
// 5, raw is 174 and p is 100, so the step is 200.
double step_for(double most, int n) {
  if (most <= 0) return 1;
  const double raw = most / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  // Reached only if rounding leaves raw a little above 10 * p.
  return 10 * p;
}

std::string attribute(const char* name, double value) {
  return std::string(" ") + name + "=\"" + number(value) + '"';
}

std::string attribute(const char* name, std::string_view value) {
  return std::string(" ") + name + "=\"" + escaped(value) + '"';
}

// Widens the range to whole decades: 0.35 to 4200 becomes 0.1 to 10000. least must be above zero
// for its logarithm. The 1e-9 keeps an exact power of ten from slipping into the next decade when
// its logarithm is a hair off, and a range of one value, 100 to 100, becomes 100 to 1000.
Axis decade_axis(double least, double most) {
  const double low = std::pow(10.0, std::floor(std::log10(least) + 1e-9));
  double high = std::pow(10.0, std::ceil(std::log10(most) - 1e-9));
  if (high <= low) high = low * 10;
  return {low, high, true};
}

std::vector<Tick> decades(const Axis& a) {
  // Over a decade or two, 2 and 5 of each labelled too: enough labels to read a value by.
  const bool few = a.most / a.least < 101;
  std::vector<Tick> ticks;
  // d grows by multiplication, so the bounds leave room for rounding: the last decade gets its
  // tick, and just once. From 1 to 100 the labels are 1, 2, 5, 10, 20, 50 and 100. With a.least at
  // zero the loop would not end.
  for (double d = a.least; d <= a.most * 1.0001; d *= 10) {
    ticks.push_back({d, tick(d)});
    for (int m = 2; m <= 9 && d * m < a.most * 0.9999; ++m)
      ticks.push_back({d * m, few && (m == 2 || m == 5) ? tick(d * m) : ""});
  }
  return ticks;
}

// SVG paints in the order written, so the frame covers the ends of the grid lines, and curves must
// be added after this call to lie on top. A y tick without a label gets a paler line and no text.
void draw_axes(std::string& out, const Frame& f, std::string_view x_title, std::string_view y_title,
               const std::vector<Tick>& xs, const std::vector<Tick>& ys) {
  out += "<g class=\"axes\" font-size=\"12\" fill=\"#222\">\n";
  for (const Tick& t : ys) {
    const double y = f.y(t.value);
    out += "<line" + attribute("x1", f.left) + attribute("y1", y) + attribute("x2", f.right()) +
           attribute("y2", y) + " stroke=\"" + (t.label.empty() ? "#eeeeee" : "#cccccc") + "\"/>\n";
    if (!t.label.empty())
      out += "<text" + attribute("x", f.left - 6) + attribute("y", y + 4) +
             " text-anchor=\"end\">" + escaped(t.label) + "</text>\n";
  }
  for (const Tick& t : xs) {
    const double x = f.x(t.value);
    out += "<line" + attribute("x1", x) + attribute("y1", f.top) + attribute("x2", x) +
           attribute("y2", f.bottom() + 4) + " stroke=\"#dddddd\"/>\n<text" + attribute("x", x) +
           attribute("y", f.bottom() + 18) + " text-anchor=\"middle\">" + escaped(t.label) +
           "</text>\n";
  }
  out += "<rect" + attribute("x", f.left) + attribute("y", f.top) + attribute("width", f.width) +
         attribute("height", f.height) + " fill=\"none\" stroke=\"#444\"/>\n";
  out += "<text class=\"axis-title\"" + attribute("x", f.left + f.width / 2) +
         attribute("y", f.bottom() + 38) + " font-size=\"13\" text-anchor=\"middle\">" +
         escaped(x_title) + "</text>\n";
  // Moved first and then rotated, so that the title turns about its own middle beside the frame.
  out += "<text class=\"axis-title\" transform=\"translate(" + number(f.left - 62) + "," +
         number(f.top + f.height / 2) + ") rotate(-90)\" font-size=\"13\" text-anchor=\"middle\">" +
         escaped(y_title) + "</text>\n</g>\n";
}

double draw_title(std::string& out, double y, std::string_view title) {
  constexpr double size = 15;
  const std::vector<std::string> lines = wrapped(title, canvas_width - plot_left - 16, size);
  for (std::size_t i = 0; i < lines.size(); ++i, y += size + 4)
    out += "<text" + attribute("x", plot_left) + attribute("y", y) +
           " font-size=\"15\" font-weight=\"bold\">" + lines[i] + "</text>\n";
  // Takes back the loop's last step to give the last line's baseline: two lines from y 100 stand
  // at 100 and 119, and 119 is returned.
  return y - size - 4;
}

}  // namespace drawing
