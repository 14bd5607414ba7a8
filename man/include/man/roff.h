// A manual page in roff (the man macros), written from the texts a program's help is made of.
// The page is UTF-8, as the texts of the build that makes it.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace roff {

// `text` as roff shows it literally: backslashes and dashes escaped ("\-": an option's dash,
// never a hyphen that may be drawn otherwise), and a line that starts with a control
// character made plain.
std::string escaped(std::string_view text);
// Escaped, in bold or italics.
std::string bold(std::string_view text);
std::string italic(std::string_view text);

// What the page's first lines say: the program, its section, its package ("wtree 0.2.0"), the
// manual's name in the page's language, and groff's macros for that language ("zh": line breaks
// between Chinese characters; empty: none).
struct Header {
  std::string_view name, section, source, manual, language;
};

// A page related to this one, for the SEE ALSO section.
struct Related {
  std::string_view name, section;
};

class Page {
 public:
  Page(std::ostream& out, const Header& header);

  void section(std::string_view title);
  // Lines of roff, already escaped, each a line of the page ("\fBwtree\fR \-\- ...").
  void lines(std::string_view roff_lines);
  // A paragraph of plain text.
  void paragraph(std::string_view text);
  // A tagged paragraph: `tag` in roff, already escaped; `text` plain.
  void item(std::string_view tag, std::string_view text);
  // Items from here to end_items() indented one step more (a command's own arguments).
  void begin_items();
  void end_items();
  // A text laid out as a help is: a line is a paragraph of its own; a line indented by two
  // spaces is an item, its tag up to the first two spaces, then its text; a line indented more
  // after an item goes on with the item's text; an empty line ends items and paragraphs.
  void help_text(std::string_view text);
  // "name(section), ...".
  void related(std::initializer_list<Related> pages);

 private:
  std::ostream& out_;
};

}  // namespace roff
