#include "man/roff.h"

namespace roff {

namespace {

// A macro's argument, in double quotes: a quote inside is roff's own character for it.
std::string quoted(std::string_view text) {
  std::string q = "\"";
  for (const char c : escaped(text)) {
    if (c == '"') {
      q += "\\(dq";
    } else {
      q += c;
    }
  }
  return q + '"';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string e;
  bool line_start = true;
  for (const char c : text) {
    // A '.' or '\'' opening a line would make it a request.
    if (line_start && (c == '.' || c == '\'')) e += "\\&";
    line_start = c == '\n';
    if (c == '\\') {
      e += "\\e";
    } else if (c == '-') {
      e += "\\-";
    } else {
      e += c;
    }
  }
  return e;
}

std::string bold(std::string_view text) { return "\\fB" + escaped(text) + "\\fR"; }
std::string italic(std::string_view text) { return "\\fI" + escaped(text) + "\\fR"; }

Page::Page(std::ostream& out, const Header& header) : out_(out) {
  // man-db reads the page's encoding from its first line.
  out_ << ".\\\" -*- coding: UTF-8 -*-\n";
  if (!header.language.empty()) out_ << ".mso " << header.language << ".tmac\n";
  std::string name;
  for (const char c : header.name) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  out_ << ".TH " << quoted(name) << ' ' << quoted(header.section) << " \"\" "
       << quoted(header.source) << ' ' << quoted(header.manual) << '\n';
  // Lines left ragged and words never hyphenated: spaces stretched between Chinese
  // characters look like gaps, and an option split at a line's end can't be copied.
  out_ << ".ad l\n.nh\n";
}

void Page::section(std::string_view title) { out_ << ".SH " << quoted(title) << '\n'; }

void Page::lines(std::string_view roff_lines) {
  out_ << roff_lines;
  if (!roff_lines.empty() && roff_lines.back() != '\n') out_ << '\n';
}

void Page::paragraph(std::string_view text) { out_ << ".PP\n" << escaped(text) << '\n'; }

void Page::item(std::string_view tag, std::string_view text) {
  out_ << ".TP\n" << tag << '\n';
  if (!text.empty()) out_ << escaped(text) << '\n';
}

void Page::begin_items() { out_ << ".RS\n"; }
void Page::end_items() { out_ << ".RE\n"; }

void Page::help_text(std::string_view text) {
  bool in_item = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (trimmed(line).empty()) {
      in_item = false;
    } else if (in_item && line.starts_with("   ")) {
      out_ << escaped(trimmed(line)) << '\n';
    } else if (line.starts_with("  ")) {
      const std::string_view rest = line.substr(2);
      const std::size_t gap = std::min(rest.find("  "), rest.size());
      item(escaped(rest.substr(0, gap)), trimmed(rest.substr(gap)));
      in_item = true;
    } else {
      paragraph(line);
      in_item = false;
    }
  }
}

void Page::related(std::initializer_list<Related> pages) {
  std::string sep;
  for (const Related& p : pages) {
    out_ << sep << bold(p.name) << '(' << escaped(p.section) << ')';
    sep = ",\n";
  }
  out_ << '\n';
}

}  // namespace roff
