// jami's manual page, made by the build from the parser that reads jami's command line (its
// switches, commands and arguments) and from the program's texts. Usage: jami_manual FILE.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "jami_parser.h"
#include "jami_texts.h"
#include "man/roff.h"

namespace {

// "-h, --help", in bold.
std::string option_tag(const CLI::Option& o) {
  std::string tag, sep;
  for (const std::string& s : o.get_snames()) tag += sep + roff::bold("-" + s), sep = ", ";
  for (const std::string& l : o.get_lnames()) tag += sep + roff::bold("--" + l), sep = ", ";
  return tag;
}

// "jami encrypt [-h] IN OUT": the command, its switches, then its arguments.
std::string usage(const CLI::App& app, const std::string& command) {
  std::string line = roff::bold(command);
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional()) continue;
    const auto& s = o->get_snames();
    line += " [" + roff::bold(s.empty() ? "--" + o->get_lnames().front() : "-" + s.front()) + ']';
  }
  for (const CLI::Option* o : app.get_options())
    if (o->get_positional()) line += ' ' + roff::italic(o->get_name());
  return line;
}

// Every command (the parser's get_subcommands() alone gives those a parse chose).
std::vector<const CLI::App*> commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

// A command's arguments, then its switches.
void command_items(roff::Page& page, const CLI::App& app) {
  for (const CLI::Option* o : app.get_options())
    if (o->get_positional()) page.item(roff::italic(o->get_name()), o->get_description());
  for (const CLI::Option* o : app.get_options())
    if (!o->get_positional()) page.item(option_tag(*o), o->get_description());
}

void write_page(std::ostream& out, const CLI::App& app) {
  roff::Page page(out, {"jami", "1", "jami " JAMI_VERSION, cli_text::man_manual,
                        language::current() == language::Language::chinese ? "zh" : ""});
  page.section(cli_text::man_name);
  page.lines("jami \\- " + roff::escaped(cli_text::man_summary));
  page.section(cli_text::man_synopsis);
  std::string lines = usage(app, "jami");
  for (const CLI::App* c : commands(app)) lines += "\n.br\n" + usage(*c, "jami " + c->get_name());
  page.lines(lines);
  page.section(cli_text::man_description);
  page.paragraph(app.get_description());
  page.section(cli_text::man_options);
  for (const CLI::Option* o : app.get_options()) page.item(option_tag(*o), o->get_description());
  page.section(cli_text::man_commands);
  for (const CLI::App* c : commands(app)) {
    std::string tag = roff::bold(c->get_name());
    for (const CLI::Option* o : c->get_options())
      if (o->get_positional()) tag += ' ' + roff::italic(o->get_name());
    page.item(tag, c->get_description());
    page.begin_items();
    command_items(page, *c);
    page.end_items();
  }
  page.section(cli_text::man_exit_status);
  page.help_text(cli_text::statuses);
  page.section(cli_text::man_environment);
  page.help_text(cli_text::language_note);
  page.section(cli_text::man_see_also);
  page.related({{"wtree", "1"}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  CLI::App app(std::string(cli_text::description), "jami");
  jami_parser::describe_program(app);
  jami_parser::Parser parser;
  jami_parser::add_commands(app, parser);
  {
    std::ofstream out(argv[1], std::ios::binary);
    write_page(out, app);
    out.close();
    if (out) return 0;
  }
  std::remove(argv[1]);  // no half page left for the next build to take as made
  return 1;
}
