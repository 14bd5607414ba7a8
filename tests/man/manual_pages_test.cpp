// The manual pages against the programs: every option, value, command and argument that a
// program reads, as its option table or its parser knows them, is listed in its page as man
// shows it and in its --help, each with its help's words; and a page shows its texts as they
// were written; each page in its language (zh: Chinese, en: English), as the help in that
// language, with the note that says how to switch.
//
// Usage: manual_pages_test zh|en MAN WTREE WTREE.1 JAMI JAMI.1 [MPIRUN WTREE-MPI WTREE-MPI.1]
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "app/command_line.h"
#include "app/wtree_texts.h"
#include "cli/jami_parser.h"
#include "man/roff.h"
#include "tests/support/process.h"

namespace {

std::string man, wtree, wtree_page, jami, jami_page, mpirun, wtree_mpi, wtree_mpi_page;
RunOptions in_language;  // the programs' helps in the pages' language

// A page as man shows it, every paragraph on one line (MANWIDTH, set in main).
std::string rendered(const std::string& page) {
  TempDir dir;
  RunOptions utf8;  // pages in UTF-8, shown as a UTF-8 terminal shows them
  utf8.locale = {{"LC_ALL", "C.UTF-8"}};
  const Outcome o = run_program({man, "-l", page}, "", dir.path(), utf8);
  EXPECT_EQ(o.status, 0) << page << o.err;
  EXPECT_EQ(o.err, "") << page;  // groff's warnings: text it could not set
  return o.out;
}

// The names that the lines of a help or a page list: each line's first word, and the option
// words that follow it ("-j, --jobs N": -j and --jobs; "-h,--help": both).
std::set<std::string> listed(const std::string& text) {
  std::set<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    bool first = true;
    for (std::size_t w = at; w < end;) {
      while (w < end && (text[w] == ' ' || text[w] == ',')) ++w;
      std::size_t e = w;
      while (e < end && text[e] != ' ' && text[e] != ',') ++e;
      if (w == e || (!first && text[w] != '-')) break;
      names.insert(text.substr(w, e - w));
      first = false;
      w = e;
    }
    at = end + 1;
  }
  return names;
}

// A name the program reads and what its help says of it.
struct Known {
  std::string name, what;
};
// A help the program shows (its arguments after the program's) and what it lists.
struct Help {
  std::vector<std::string> args;
  std::vector<Known> lists;
};
struct Program {
  std::vector<std::string> argv;
  std::string page;
  std::vector<Help> helps;
  const char* language_note;  // in the page and the program's --help
};

// wtree's (and wtree-mpi's) from the table the command line is read with.
std::vector<Known> wtree_known() {
  std::vector<Known> known;
  for (const ValueRow& v : value_rows()) known.push_back({v.name, v.help.get()});
  for (const OptionRow& o : option_rows()) {
    known.push_back({std::string("--") + o.long_name, o.help.get()});
    if (o.short_name != 0) known.push_back({std::string("-") + o.short_name, o.help.get()});
  }
  return known;
}

void add_options(const CLI::App& app, bool positional, std::vector<Known>& known) {
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional() != positional) continue;
    if (positional) known.push_back({o->get_name(), o->get_description()});
    for (const std::string& s : o->get_snames()) known.push_back({"-" + s, o->get_description()});
    for (const std::string& l : o->get_lnames()) known.push_back({"--" + l, o->get_description()});
  }
}

// jami's, asked of the parser it reads its command line with: the program's switches and
// commands, then each command's arguments and switches.
std::vector<Help> jami_helps() {
  CLI::App app(std::string(cli_text::description), "jami");
  jami_parser::describe_program(app);
  jami_parser::Parser parser;
  jami_parser::add_commands(app, parser);
  Help program{{"--help"}, {}};
  add_options(app, false, program.lists);
  std::vector<Help> helps;
  for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; })) {
    program.lists.push_back({c->get_name(), c->get_description()});
    Help command{{c->get_name(), "--help"}, {}};
    add_options(*c, true, command.lists);
    add_options(*c, false, command.lists);
    helps.push_back(command);
  }
  helps.insert(helps.begin(), program);
  return helps;
}

std::vector<Program> programs() {
  std::vector<Program> all = {
      {{wtree}, wtree_page, {{{"--help"}, wtree_known()}}, text::language_note},
      {{jami}, jami_page, jami_helps(), cli_text::language_note},
  };
  if (!mpirun.empty()) {
    std::vector<std::string> argv{mpirun, "-n", "1"};
    if (geteuid() == 0) argv.push_back("--allow-run-as-root");
    argv.push_back(wtree_mpi);
    all.push_back({argv, wtree_mpi_page, {{{"--help"}, wtree_known()}}, text::language_note});
  }
  return all;
}

TEST(ManualPages, ListWhatEachProgramReadsAsItsHelpDoes) {
  for (const Program& p : programs()) {
    const std::string page = rendered(p.page);
    const std::set<std::string> in_page = listed(page);
    const std::string note = std::string(p.language_note).substr(0, 60);
    EXPECT_NE(page.find(note), std::string::npos) << p.page << " lacks: " << note;
    for (const Help& h : p.helps) {
      std::vector<std::string> argv = p.argv;
      argv.insert(argv.end(), h.args.begin(), h.args.end());
      TempDir dir;
      const Outcome help = run_program(argv, "", dir.path(), in_language);
      if (h.args.size() == 1) {
        EXPECT_NE(help.out.find(note), std::string::npos) << p.page << "'s help lacks: " << note;
      }
      EXPECT_EQ(help.status, 0) << p.page << ' ' << h.args[0] << help.err;
      const std::set<std::string> in_help = listed(help.out);
      for (const Known& k : h.lists) {
        EXPECT_TRUE(in_page.contains(k.name)) << p.page << " lacks " << k.name;
        EXPECT_NE(page.find(k.what), std::string::npos)
            << p.page << ", " << k.name << ": " << k.what;
        EXPECT_TRUE(in_help.contains(k.name))
            << h.args[0] << " of " << p.page << " lacks " << k.name;
        EXPECT_NE(help.out.find(k.what), std::string::npos) << k.name << ": " << k.what;
      }
    }
  }
}

// What roff would take for its own (a backslash, a line that starts with a control
// character, a dash), shown as written, in paragraphs and in items as a help lays them out.
TEST(ManualPages, ShowTextAsWritten) {
  const struct {
    const char* text;
    std::vector<std::string> lists, shows;
  } cases[] = {
      {"以 \\ 或 / 结尾，最后是 \\\n", {}, {"以 \\ 或 / 结尾，最后是 \\"}},
      {".开头是句点\n'开头是撇号\n", {}, {".开头是句点", "'开头是撇号"}},
      {"  -n, --dry-run  什么也不创建\n", {"-n", "--dry-run"}, {"什么也不创建"}},
      {"  .hidden  以句点开头的名字\n", {".hidden"}, {"以句点开头的名字"}},
      {"  wtree --phases make,check 3 10 t/\n         三个阶段各计时\n",
       {"wtree"},
       {"wtree --phases make,check 3 10 t/", "三个阶段各计时"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    {
      std::ofstream out(dir.at("t.1"), std::ios::binary);
      roff::Page page(out, {"t", "1", "t 1", "手册", "zh"});
      page.section("节");
      page.help_text(c.text);
    }
    const std::string shown = rendered(dir.at("t.1"));
    const std::set<std::string> names = listed(shown);
    for (const std::string& name : c.lists) EXPECT_TRUE(names.contains(name)) << c.text << shown;
    for (const std::string& s : c.shows) EXPECT_NE(shown.find(s), std::string::npos) << s << shown;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if ((argc != 7 && argc != 10) || (argv[1] != std::string("zh") && argv[1] != std::string("en"))) {
    std::fprintf(stderr,
                 "usage: manual_pages_test zh|en MAN WTREE WTREE.1 JAMI JAMI.1 "
                 "[MPIRUN WTREE-MPI WTREE-MPI.1]\n");
    return 2;
  }
  // The texts this test compares with, and the programs' helps, in the pages' language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) unsetenv(name);
  if (argv[1] == std::string("en")) {
    setenv("LANG", "en_US.UTF-8", 1);
    in_language.locale = {{"LANG", "en_US.UTF-8"}};
  }
  man = argv[2], wtree = argv[3], wtree_page = argv[4], jami = argv[5], jami_page = argv[6];
  if (argc == 10) mpirun = argv[7], wtree_mpi = argv[8], wtree_mpi_page = argv[9];
  // Pages in UTF-8, whatever the user's settings; wide enough for a paragraph a line.
  setenv("MANWIDTH", "1000", 1);
  unsetenv("MANOPT");
  unsetenv("MAN_KEEP_FORMATTING");
  if (geteuid() == 0) {  // Open MPI refuses root without both of these as well as the option
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  }
  return RUN_ALL_TESTS();
}
