// The runner's edge with a UTF-8 terminal: scripts are stored as Latin-1,
// output is printed as UTF-8, and a character a table cannot hold stops
// the script before anything runs.
#include "app/cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::app {
namespace {

TEST(Utf8ToLatin1Test, ConvertsWhatLatin1Holds) {
  const struct {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"", ""},
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"Zo\xC3\xAB \xC3\x85sa \xC3\xBF \xC2\xA0", "Zo\xEB \xC5sa \xFF \xA0"},
      {"\xEF\xBB\xBFSELECT 1", "SELECT 1"},  // the byte-order mark goes
      {"a \xEF\xBB\xBF", nullptr},           // only at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    if (c.latin1)
      EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1);
    else
      EXPECT_THROW(Utf8ToLatin1(c.utf8), UsageError);
  }
  for (int code = 0; code < 256; ++code) {
    const std::string latin1(1, static_cast<char>(code));
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(latin1)), latin1) << code;
  }
}

TEST(Utf8ToLatin1Test, RefusalsNameTheLineAndTheCharacter) {
  const struct {
    const char* utf8;
    const char* message;
  } cases[] = {
      {"SELECT 1;\nINSERT INTO t VALUES ('5 \xE2\x82\xAC')",
       "line 2: character U+20AC '\xE2\x82\xAC' is not in Latin-1, the only characters a "
       "table can hold"},
      {"\n\n\xF0\x9F\x98\x80",
       "line 3: character U+1F600 '\xF0\x9F\x98\x80' is not in "
       "Latin-1, the only characters a table can hold"},
      {"Zo\xEB",
       "line 1: byte 0xEB is not UTF-8 text (use --raw to pass the bytes as "
       "they are)"},
      {"\xC0\xAF",
       "line 1: byte 0xC0 is not UTF-8 text (use --raw to pass the "
       "bytes as they are)"},  // a long form of "/"
      {"\xED\xA0\x80",
       "line 1: byte 0xED is not UTF-8 text (use --raw to pass the "
       "bytes as they are)"},  // a surrogate
      {"x\xC3",
       "line 1: byte 0xC3 is not UTF-8 text (use --raw to pass the bytes as "
       "they are)"},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    try {
      Utf8ToLatin1(c.utf8);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

using testing::RunProgram;

// From the terminal to the table file and back.
TEST(TerminalEncoding, StoresLatin1AndPrintsUtf8) {
  testing::TempFolder db;
  db.Write("people.xml", testing::PeopleTable());
  const std::vector<std::string> csv = {"--db", db.Path(), "--format", "csv"};
  auto with = [&csv](std::vector<std::string> more) {
    more.insert(more.begin(), csv.begin(), csv.end());
    return more;
  };
  EXPECT_EQ(
      RunProgram(with({"-e", "INSERT INTO people (name) VALUES ('Zo\xC3\xAB')"})).status,
      0);
  EXPECT_NE(db.Read("people.xml").find("<field>Zo\xEB</field>"), std::string::npos);
  // A script file with a byte-order mark, read from a file and from stdin.
  db.Write("q.sql", "\xEF\xBB\xBFSELECT name FROM people WHERE name = 'Zo\xC3\xAB'\n");
  const testing::ProgramRun from_file = RunProgram(with({db.Path() + "q.sql"}));
  EXPECT_EQ(from_file.out, "name\nZo\xC3\xAB\n") << from_file.err;
  EXPECT_EQ(RunProgram(csv, db.Read("q.sql")).out, "name\nZo\xC3\xAB\n");
  // --raw and other locales pass the bytes.
  EXPECT_EQ(RunProgram(with({"--raw", "-e", "SELECT name FROM people WHERE id = 3"})).out,
            "name\nZo\xEB\n");
  EXPECT_EQ(
      RunProgram(with({"-e", "SELECT name FROM people WHERE id = 3"}), "", "", "C").out,
      "name\nZo\xEB\n");
  EXPECT_EQ(
      RunProgram(with({"--raw", "-e", "INSERT INTO people (name) VALUES ('\xC5sa')"}))
          .status,
      0);
  EXPECT_NE(db.Read("people.xml").find("<field>\xC5sa</field>"), std::string::npos);
  // The log and the last error are printed as UTF-8 too.
  const testing::ProgramRun error =
      RunProgram(with({"--log", "-e", "SELECT * FROM people WHERE \xC3\xA9 = 1"}));
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.err.find('\xE9'), std::string::npos) << error.err;
}

TEST(TerminalEncoding, ACharacterATableCannotHoldRunsNothing) {
  testing::TempFolder db;
  db.Write("people.xml", testing::PeopleTable());
  const testing::ProgramRun run = RunProgram(
      {"--db", db.Path(), "-e",
       "DELETE FROM people;\nINSERT INTO people (name) VALUES ('\xE2\x82\xAC')"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "quorvane: line 2: character U+20AC '\xE2\x82\xAC' is not in Latin-1, the only "
      "characters a table can hold\n");
  EXPECT_EQ(db.Entries(), std::vector<std::string>{"people.xml"});
  EXPECT_EQ(db.Read("people.xml"), testing::PeopleTable());
}

}  // namespace
}  // namespace qv::app
