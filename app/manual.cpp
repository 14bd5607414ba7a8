// wtree's manual page and wtree-mpi's, made by the build from what --help is made of: the
// option table and the texts. Usage: wtree_manual wtree|wtree-mpi FILE.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "base/message.h"
#include "command_line.h"
#include "man/roff.h"
#include "wtree_texts.h"

namespace {

constexpr char source[] = "wtree " WTREE_VERSION;

// groff's macros for the page's language: Chinese needs its line breaking; English, none.
const char* macros() { return language::current() == language::Language::chinese ? "zh" : ""; }

std::string option_tag(const OptionRow& o) {
  std::string tag;
  if (o.short_name != 0) tag += roff::bold(std::string("-") + o.short_name) + ", ";
  tag += roff::bold(std::string("--") + o.long_name);
  if (o.value_name != nullptr) tag += ' ' + roff::italic(o.value_name);
  return tag;
}

void name_line(roff::Page& page, std::string_view program, std::string_view summary) {
  page.section(text::man_name);
  page.lines(roff::escaped(program) + " \\- " + roff::escaped(summary));
}

// The usage line with the program's name in bold.
std::string usage(std::string_view program) {
  return message(roff::escaped(text::usage_line), {roff::bold(program)});
}

// The values and the options, as --help lists them.
void command_line(roff::Page& page) {
  page.section(text::man_arguments);
  for (const ValueRow& v : value_rows()) page.item(roff::italic(v.name), v.help);
  page.section(text::man_options);
  for (const OptionRow& o : option_rows()) page.item(option_tag(o), o.help);
}

void write_wtree(std::ostream& out) {
  roff::Page page(out, {"wtree", "1", source, text::man_manual, macros()});
  name_line(page, "wtree", text::man_summary);
  page.section(text::man_synopsis);
  page.lines(usage("wtree"));
  page.section(text::man_description);
  page.paragraph(text::description);
  for (const char* part : {text::help_dialogue, text::interrupt_note, text::jobs_note})
    page.help_text(part);
  command_line(page);
  page.section(text::man_exit_status);
  page.help_text(text::statuses);
  page.section(text::man_environment);
  page.help_text(text::language_note);
  page.section(text::man_examples);
  page.help_text(text::examples);
  page.section(text::man_see_also);
  page.related({{"wtree-mpi", "1"}, {"jami", "1"}});
}

// wtree-mpi takes wtree's command line: its page says what is done otherwise.
void write_wtree_mpi(std::ostream& out) {
  roff::Page page(out, {"wtree-mpi", "1", source, text::man_manual, macros()});
  name_line(page, "wtree-mpi", text::mpi_summary);
  page.section(text::man_synopsis);
  page.lines(message(roff::escaped(text::mpi_synopsis), {usage("wtree-mpi")}));
  page.section(text::man_description);
  page.help_text(text::mpi_description);
  command_line(page);
  page.section(text::man_exit_status);
  page.help_text(text::mpi_statuses);
  page.help_text(text::statuses);
  page.section(text::man_environment);
  page.help_text(text::language_note);
  page.section(text::man_examples);
  page.help_text(text::mpi_examples);
  page.section(text::man_see_also);
  page.related({{"wtree", "1"}, {"mpirun", "1"}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view program = argv[1];
  if (program != "wtree" && program != "wtree-mpi") return 2;
  {
    std::ofstream out(argv[2], std::ios::binary);
    if (program == "wtree") {
      write_wtree(out);
    } else {
      write_wtree_mpi(out);
    }
    out.close();
    if (out) return 0;
  }
  std::remove(argv[2]);  // no half page left for the next build to take as made
  return 1;
}
