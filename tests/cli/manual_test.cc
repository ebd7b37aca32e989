// The README and quorvane(1) say the same as the program: every dot
// command of the shell's table is in both (and nothing else is), every
// output format and command-line option is in both, and the statement
// forms of the README's dialect table stand in the man page as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/cli/dot_commands.h"
#include "app/cli/run_options.h"

namespace qv::app {
namespace {

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page as it reads: roff's "\-" is "-", "\e" a backslash.
std::string ManText() {
  std::string page = ReadSource("packaging/man/quorvane.1.in"), text;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '\\' && i + 1 < page.size() &&
        (page[i + 1] == '-' || page[i + 1] == 'e')) {
      text += page[i + 1] == '-' ? '-' : '\\';
      ++i;
    } else {
      text += page[i];
    }
  }
  return text;
}

// The part of `text` from the line `from` to the next line starting with
// `to`.
std::string Section(const std::string& text, const std::string& from,
                    const std::string& to) {
  const size_t begin = text.find(from);
  if (begin == std::string::npos) return "";
  const size_t end = text.find(to, begin + from.size());
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(Manual, NamesEveryDotCommandAndNoOther) {
  const std::string readme = Section(ReadSource("README.md"), "### The shell", "\n## ");
  const std::string man = Section(ManText(), ".SH INTERACTIVE SHELL", "\n.SH ");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(man.empty());
  std::set<std::string> commands;
  for (const std::string& name : DotCommandNames()) {
    commands.insert(name);
    EXPECT_NE(readme.find("`" + name), std::string::npos) << name << " not in the README";
    const bool in_man = man.find("\n.B " + name + "\n") != std::string::npos ||
                        man.find("\n.BR " + name + " ") != std::string::npos ||
                        man.find("\n.BI " + name + " ") != std::string::npos;
    EXPECT_TRUE(in_man) << name << " not in quorvane(1)";
  }
  // Every row of the README's table, every entry of the man page.
  std::istringstream rows(readme);
  for (std::string row; std::getline(rows, row);)
    if (row.rfind("| `.", 0) == 0) {
      const std::string name = row.substr(3, row.find_first_of(" `", 3) - 3);
      EXPECT_EQ(commands.count(name), 1u) << name << " is no command";
    }
  std::istringstream entries(man);
  std::string previous;
  for (std::string line; std::getline(entries, line); previous = line)
    if (previous == ".TP" && line.find(" .") != std::string::npos) {
      const size_t at = line.find(" .") + 1;
      const std::string name = line.substr(at, line.find(' ', at) - at);
      EXPECT_EQ(commands.count(name), 1u) << name << " is no command";
    }
}

TEST(Manual, NamesEveryFormatAndOption) {
  const std::string readme =
      Section(ReadSource("README.md"), "## The command-line runner", "\n## The sample");
  const std::string man = ManText();
  std::istringstream formats(kFormatNames);
  for (std::string format; std::getline(formats, format, '|');) {
    EXPECT_NE(readme.find("`" + format + "`"), std::string::npos) << format;
    EXPECT_NE(man.find("\n.B " + format + "\n"), std::string::npos) << format;
  }
  // The options kHelp lists, each at the start of one of its lines.
  std::istringstream help(kHelp);
  for (std::string line; std::getline(help, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word[0] != '-') break;
      if (word.back() == ',') word.pop_back();
      EXPECT_NE(readme.find(word), std::string::npos) << word << " not in the README";
      EXPECT_NE(man.find(word), std::string::npos) << word << " not in quorvane(1)";
    }
  }
}

TEST(Manual, StatesTheDialectsStatementsAsTheReadmeDoes) {
  const std::string readme =
      Section(ReadSource("README.md"), "## The SQL dialect", "\n### What an error");
  const std::string man = Section(ManText(), ".SH THE SQL DIALECT", "\n.SH ");
  ASSERT_FALSE(man.empty());
  std::istringstream rows(readme);
  int forms = 0;
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("| ", 0) != 0 || row.find(" | `") == std::string::npos) continue;
    // Each form in backquotes, as the man page has it on a line of its own.
    for (size_t open = row.find('`'); open != std::string::npos;
         open = row.find('`', row.find('`', open + 1) + 1)) {
      const std::string form = row.substr(open + 1, row.find('`', open + 1) - open - 1);
      EXPECT_NE(man.find("\n" + form + "\n"), std::string::npos) << form;
      ++forms;
    }
  }
  EXPECT_GT(forms, 5);
  for (const char* fact : {"500", "ORDER BY sorts on one result column", "#", "LIKE"})
    EXPECT_NE(man.find(fact), std::string::npos) << fact;
}

}  // namespace
}  // namespace qv::app
