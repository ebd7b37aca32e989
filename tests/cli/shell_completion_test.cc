// Tab's words in the shell: what is offered for the entry typed so far
// and the line, where the word being replaced begins in the terminal's
// bytes, and the names crossing a UTF-8 terminal's edge.
#include "app/cli/shell_completion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv::app {
namespace {

using Words = std::vector<std::string>;

TEST(ShellCompletion, OffersTheEntrysWordsInTheTerminalsText) {
  testing::TempFolder db;
  db.Write("people.xml", testing::PeopleTable());
  // A table whose name holds the Latin-1 byte of "æ".
  db.Write("b\xE6r.xml", testing::TableText(
                             "<table fields=\"id,\xF8l\" types=\"autoinc,string\">", {}));
  RunOptions options;
  options.database = db.Path();
  std::ostringstream out, err;
  for (bool utf8 : {false, true}) {
    Session session(options, TerminalText{utf8}, out, err);
    std::string entry;
    const LineSource::Completer complete = ShellCompleter(session, entry);
    struct Case {
      std::string entry, line;
      size_t begin;
      Words words;
    } cases[] = {
        {"", "sel", 0, {"SELECT"}},
        {"", "SELECT * FROM people WHERE na", 27, {"name"}},
        // The table named on an earlier line of the entry.
        {"SELECT *\nFROM people", "WHERE a", 6, {"age", "ADD", "ALTER", "AS", "ASC"}},
        {"", ".schema pe", 0, {}},
        {"", "SELECT * FROM people # na", 0, {}},
    };
    for (const Case& c : cases) {
      entry = c.entry;
      const LineSource::Completions found = complete(c.line, c.line.size());
      EXPECT_EQ(found.words, c.words) << c.line;
      if (!c.words.empty()) {
        EXPECT_EQ(found.begin, c.begin) << c.line;
      }
    }
    // 8-bit names: typed and offered in the terminal's text.
    entry.clear();
    const std::string bae = utf8 ? "b\xC3\xA6" : "b\xE6";
    const std::string line = "SELECT * FROM " + bae;
    const LineSource::Completions table = complete(line, line.size());
    EXPECT_EQ(table.words, (Words{bae + "r"})) << utf8;
    EXPECT_EQ(table.begin, 14u) << utf8;
    const std::string field = "SELECT * FROM " + bae + "r WHERE ";
    const LineSource::Completions fields = complete(field, field.size());
    ASSERT_FALSE(fields.words.empty());
    EXPECT_EQ(fields.words[1], utf8 ? "\xC3\xB8l" : "\xF8l") << utf8;
    EXPECT_EQ(fields.begin, field.size());
  }
}

}  // namespace
}  // namespace qv::app
