#include "jami_parser.h"

namespace jami_parser {

void describe_program(CLI::App& app) {
  app.allow_windows_style_options(false);  // "/path" is a path, never an option
  auto formatter = app.get_formatter();
  formatter->label("Usage", std::string(cli_text::usage));
  formatter->label("OPTIONS", std::string(cli_text::options));
  formatter->label("SUBCOMMAND", std::string(cli_text::subcommand));
  formatter->label("Positionals", std::string(cli_text::positionals));
  formatter->label("REQUIRED", "");  // the usage line shows what is required
  app.option_defaults()->group(std::string(cli_text::options));
  app.set_help_flag("-h,--help", std::string(cli_text::help));
  app.set_version_flag("--version", "jami " JAMI_VERSION, std::string(cli_text::version));
  app.footer(std::string(cli_text::help_statuses) + '\n' + std::string(cli_text::statuses) + '\n' +
             std::string(cli_text::language_note));
}

void add_commands(CLI::App& app, Parser& parser) {
  for (std::size_t n = 0; n < std::size(commands); ++n) {
    const Command& c = commands[n];
    Registered& r = parser[n];
    r.app = app.add_subcommand(c.name, c.what.get());
    r.app->group(std::string(cli_text::subcommands));
    r.app->get_help_ptr()->group(std::string(cli_text::options));
    r.app->footer(c.statuses.get());
    r.app->allow_extras();
    r.values.resize(c.arguments.size());  // before the parser takes references to them
    for (std::size_t i = 0; i < c.arguments.size(); ++i)
      r.options.push_back(r.app->add_option(c.arguments[i].name, r.values[i], c.arguments[i].what.get())
                              ->type_name("")
                              ->required());
  }
}

}  // namespace jami_parser
