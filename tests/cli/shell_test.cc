// The interactive shell, fed lines as a user types them: entries over
// several lines, each one run; the dot commands; Ctrl+C while typing.
#include "app/cli/shell.h"
#include "app/cli/shell_runs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "support/typed_lines.h"

namespace qv::app {
namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { db_.Write("people.xml", testing::PeopleTable()); }

  // Runs the shell on the test folder with `lines`; returns standard output.
  std::string Type(std::vector<std::string> lines, bool utf8 = false) {
    RunOptions options;
    options.database = db_.Path();
    std::ostringstream out, err;
    Session session(options, TerminalText{utf8}, out, err);
    session.Start();
    TypedLines typed(std::move(lines));
    // As the runner hands a shell's runs to its line source.
    session.on_run = [&](const std::string& script, int status) {
      typed.KeepRun(ShellRun(session, script, status));
    };
    EXPECT_EQ(RunShell(session, typed), kExitOk);
    prompts_ = typed.prompts;
    history_ = typed.history;
    runs_ = typed.runs;
    err_ = err.str();
    return out.str();
  }

  testing::TempFolder db_;
  std::vector<std::string> prompts_;
  std::vector<std::string> history_;
  std::vector<RunRecord> runs_;
  std::string err_;
};

TEST(EntryCompleteTest, EndsAtASemicolonOutsideQuotesOrAnEmptyLine) {
  const struct {
    const char* entry;
    bool complete;
  } cases[] = {
      {"SELECT * FROM t;", true},
      {"SELECT * FROM t", false},
      {"SELECT *\nFROM t;  ", true},
      {"SELECT *\n", true},  // an empty line ends it
      {"SELECT *\n  \t", true},
      {"INSERT INTO t VALUES ('a;", false},
      {"INSERT INTO t VALUES ('a;b", false},
      {"INSERT INTO t VALUES (\"x;\"", false},
      {"INSERT INTO t VALUES ('a;b');", true},
      {"SELECT * FROM t; # the end", true},
      {"SELECT * FROM t # not yet;", false},
      {"SELECT * FROM t WHERE a = '#';", false},  // the comment starts in the quotes
      {"DELETE FROM t;\nSELECT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryComplete(c.entry), c.complete) << c.entry;
}

TEST_F(ShellTest, EachEntryIsOneRunPrintedInTheCurrentFormat) {
  const std::string out =
      Type({"SELECT name", "FROM people", "WHERE age > 20;",
            "SELECT name FROM people WHERE name = 'Cy'", "", ".format csv",
            "SELEC x; SELECT name FROM people;", "SELECT age FROM people",
            "WHERE name = 'Ann';", ".quit", "DROP TABLE people;"});
  EXPECT_EQ(out,
            "name\n----\nAnn\nCy\n(2 rows)\n"
            "name\n----\nCy\n(1 row)\n"
            "age\n42\n");
  // The error ends what the run says on standard error (its cause lines before it).
  EXPECT_EQ(err_.substr(err_.rfind('\n', err_.size() - 2) + 1),
            std::string(msg::kUnknownWord) + "\n");
  const std::string prompt = "quorvane " + db_.Path() + "> ";
  const std::string more = "   ...> ";
  EXPECT_EQ(prompts_, (std::vector<std::string>{prompt, more, more, prompt, more, prompt,
                                                prompt, prompt, more, prompt}));
  EXPECT_EQ(history_, (std::vector<std::string>{
                          "SELECT name\nFROM people\nWHERE age > 20;",
                          "SELECT name FROM people WHERE name = 'Cy'\n", ".format csv",
                          "SELEC x; SELECT name FROM people;",
                          "SELECT age FROM people\nWHERE name = 'Ann';", ".quit"}));
  EXPECT_TRUE(db_.Exists("people.xml"));  // nothing after .quit ran
}

TEST_F(ShellTest, CtrlCWhileTypingDropsTheEntryAndTheEndRunsWhatWasTyped) {
  const std::string out = Type({".format csv", "DELETE FROM people", "^C",
                                "SELECT name FROM people", "WHERE age < 20"});
  EXPECT_EQ(out, "name\nbob\n");
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
}

TEST_F(ShellTest, TablesSchemaAndFormats) {
  db_.Write(
      "Pets.XML",
      testing::TableText(R"(<table fields="id,name" types="autoinc,string" lastid="0">)",
                         {{"0", "Rex"}}));
  db_.Write(".hidden.xml", testing::PeopleTable());
  EXPECT_EQ(Type({".tables", ".format json", ".schema pets", ".format csv", ".schema",
                  ".schema nosuch"}),
            "table   records\n------  -------\nPets    1\npeople  3\n(2 rows)\n"
            "[\n  {\"table\": \"Pets\", \"field\": \"id\", \"type\": \"autoinc\"},\n"
            "  {\"table\": \"Pets\", \"field\": \"name\", \"type\": \"string\"}\n]\n"
            "table,field,type\nPets,id,autoinc\nPets,name,string\n"
            "people,id,autoinc\npeople,name,string\npeople,age,integer\n");
  // The end of the input ends the line the prompt stood on.
  EXPECT_EQ(err_, "quorvane: no table nosuch in " + db_.Path() + "\n\n");
}

TEST_F(ShellTest, BadCommandsSayWhatIsWrongAndChangeNothing) {
  Type({".format xml", ".stats maybe", ".schema a b", ".read", ".bogus",
        ".open /nonexistent/x", ".tables"});
  EXPECT_EQ(err_,
            "usage: .format table|csv|json\n"
            "usage: .stats on|off\n"
            "usage: .schema [TABLE]\n"
            "usage: .read FILE\n"
            "unknown command .bogus (.help lists them)\n"
            "quorvane: cannot open database folder /nonexistent/x/: No such file or "
            "directory\n\n");
}

TEST_F(ShellTest, UndoPutsBackTheLastChangeAndSaysWhatItDid) {
  const std::string out = Type({".undo", "DELETE FROM people WHERE age > 20;",
                                ".stats on", "SELECT * FROM people;", ".undo", ".undo"});
  EXPECT_NE(out.find("Nothing to undo.\n"), std::string::npos);
  EXPECT_NE(out.find("Put back " + db_.Path() +
                     "people.xml as it was before the last change.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.substr(out.size() - 17), "Nothing to undo.\n");
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
  EXPECT_NE(err_.find("1 record, 0 added, 0 removed, 0 changed, "), std::string::npos)
      << err_;
}

// A change that fails after one that was made leaves the backup as the
// one made left it: .undo puts back the table before the change made.
TEST_F(ShellTest, UndoAfterAFailedChangeUndoesTheChangeBefore) {
  const std::string out = Type({"UPDATE people SET name = 'Zoe' WHERE id = 1;",
                                "UPDATE people SET nosuch = 'x' WHERE id = 2;", ".undo"});
  EXPECT_NE(out.find("Put back " + db_.Path() +
                     "people.xml as it was before the last change.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
  EXPECT_FALSE(db_.Exists("people.xml.bak"));
}

// Another program's change of the table between the shell's change and
// .undo: Undo refuses and says so, and the other change stays.
TEST_F(ShellTest, UndoAfterAnotherProgramsChangeRefusesAndSaysWhy) {
  RunOptions options;
  options.database = db_.Path();
  std::ostringstream out, err;
  Session session(options, TerminalText{false}, out, err);
  session.Start();
  TypedLines change({"DELETE FROM people WHERE age > 20;"});
  EXPECT_EQ(RunShell(session, change), kExitOk);
  const std::string other = testing::TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="9">)",
      {{"9", "Other", "1"}});
  db_.Write("people.xml", other);
  TypedLines undo({".undo"});
  EXPECT_EQ(RunShell(session, undo), kExitOk);
  EXPECT_EQ(out.str().find("Put back"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("quorvane: Undo did not run: people.xml or its backup"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(db_.Read("people.xml"), other);
}

// A table a merge left conflict markers in is marked by .tables; .git-setup
// in a folder outside any git work tree says so and changes nothing.
TEST_F(ShellTest, TablesMarksMergeConflictsAndGitSetupNeedsAWorkTree) {
  std::string conflicted = testing::PeopleTable();
  const size_t block = conflicted.find("\t<record>");
  conflicted.insert(block, "<<<<<<< ours (id 0: name changed on both sides)\r\n");
  conflicted.insert(conflicted.find("\t<record>", conflicted.find("</record>")),
                    "=======\r\n>>>>>>> theirs\r\n");
  db_.Write("pets.xml", conflicted);
  EXPECT_EQ(Type({".tables", ".git-setup"}),
            "table   records\n------  -------------------\npeople  3\n"
            "pets    3 (merge conflicts)\n(2 rows)\n");
  EXPECT_NE(err_.find("is not in a git work tree"), std::string::npos) << err_;
  EXPECT_FALSE(db_.Exists(".gitattributes"));
}

// Exporting a table into its own file (or its backup, a second name of
// it) would empty the table before reading it: refused, the table kept.
TEST_F(ShellTest, ExportIntoTheTableFileItselfIsRefused) {
  // A change whose last rename fails leaves people.xml.bak as a second
  // name of people.xml.
  std::filesystem::create_hard_link(db_.Path() + "people.xml",
                                    db_.Path() + "people.xml.bak");
  const std::string table = db_.Read("people.xml");
  Type({".export people " + db_.Path() + "people.xml",
        ".export PEOPLE " + db_.Path() + "people.xml.bak"});
  EXPECT_EQ(db_.Read("people.xml"), table);
  EXPECT_NE(err_.find("cannot export people into " + db_.Path() +
                      "people.xml: it is the table file people.xml of " + db_.Path()),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("cannot export PEOPLE into " + db_.Path() +
                      "people.xml.bak: it is the backup people.xml.bak of " + db_.Path()),
            std::string::npos)
      << err_;
}

// No export writes onto a file of a database folder: spelled in another
// letter case, reached through a link, not there yet, or in another
// folder that a change has used. The table is found before anything is
// opened, so a missing table leaves the target as it was.
TEST_F(ShellTest, ExportOntoAnyFileOfADatabaseFolderIsRefused) {
  testing::TempFolder other;
  other.Write(".quorvane.lock", "");
  std::filesystem::create_symlink(db_.Path() + "people.xml", other.Path() + "link.csv");
  const std::string table = db_.Read("people.xml");
  const struct {
    std::string target, reason;
  } cases[] = {
      {db_.Path() + "People.XML",
       "it would be the table file People.XML of the database folder " + db_.Path()},
      {other.Path() + "link.csv", "it is the table file people.xml of " + db_.Path()},
      {db_.Path() + "new.xml",
       "it would be the table file new.xml of the database folder " + db_.Path()},
      {db_.Path() + ".people.xml.0a1b2c.tmp",
       "it would be a scratch file .people.xml.0a1b2c.tmp of the database folder " +
           db_.Path()},
      {other.Path() + "t.XML.bak",
       "it would be the backup t.XML.bak of the database folder " + other.Path()},
  };
  for (const auto& c : cases) {
    err_.clear();
    Type({".export people " + c.target});
    EXPECT_NE(err_.find("quorvane: cannot export people into " + c.target + ": " +
                        c.reason + "\n"),
              std::string::npos)
        << err_;
  }
  EXPECT_EQ(db_.Read("people.xml"), table);
  EXPECT_FALSE(db_.Exists("new.xml"));
  // A missing table: the target is not even created.
  err_.clear();
  Type({".export nope " + db_.Path() + "out.csv"});
  EXPECT_NE(err_.find("no table nope"), std::string::npos) << err_;
  EXPECT_FALSE(db_.Exists("out.csv"));
  // An ordinary file is written.
  Type({".export people " + other.Path() + "people.csv"});
  EXPECT_TRUE(other.Exists("people.csv"));
}

TEST_F(ShellTest, ReadRunsAFileAndOpenChangesTheFolder) {
  testing::TempFolder other;
  other.Write(
      "people.xml",
      testing::TableText(R"(<table fields="id,name" types="autoinc,string" lastid="0">)",
                         {{"0", "Zed"}}));
  db_.Write("q.sql", "# a comment\rSELECT name FROM people WHERE age < 20\r");
  ASSERT_EQ(::mkfifo((db_.Path() + "fifo").c_str(), 0600), 0);
  const std::string out =
      Type({".format csv", ".read " + db_.Path() + "q.sql", ".open " + other.Path(),
            "SELECT name FROM people;", ".read " + db_.Path() + "missing.sql",
            ".read " + db_.Path() + "fifo"});
  EXPECT_EQ(out, "name\nbob\nname\nZed\n");
  EXPECT_EQ(prompts_.back(), "quorvane " + other.Path() + "> ");
  EXPECT_NE(err_.find("cannot read script file " + db_.Path() + "missing.sql"),
            std::string::npos);
  // A FIFO no program writes is refused, not waited for.
  EXPECT_NE(
      err_.find("cannot read script file " + db_.Path() + "fifo: not a regular file"),
      std::string::npos)
      << err_;
}

TEST_F(ShellTest, EveryRunGoesToTheRunHistoryWithItsOutcome) {
  db_.Write("q.sql", "SELECT name FROM people WHERE age > 20\r\n");
  Type({".format csv", "SELECT name FROM people", "WHERE age > 20;", "SELEC x;",
        ".read " + db_.Path() + "q.sql", "DELETE FROM people WHERE age < 20;"});
  ASSERT_EQ(runs_.size(), size_t(4));
  EXPECT_EQ(runs_[0].text, "SELECT name FROM people\r\nWHERE age > 20;\r\n");
  EXPECT_EQ(runs_[0].outcome, "ok");
  EXPECT_EQ(runs_[0].records, 2);
  EXPECT_EQ(runs_[0].folder, db_.Path());
  EXPECT_EQ(runs_[0].source, "shell");
  EXPECT_GT(runs_[0].time, 1700000000);
  EXPECT_EQ(runs_[1].outcome, msg::kUnknownWord);
  EXPECT_EQ(runs_[2].text, "SELECT name FROM people WHERE age > 20\r\n");
  EXPECT_EQ(runs_[2].records, 2);
  EXPECT_EQ(runs_[3].text, "DELETE FROM people WHERE age < 20;\r\n");
  EXPECT_EQ(runs_[3].outcome, "ok");
}

TEST_F(ShellTest, TextTypedOnAUtf8TerminalIsStoredAsLatin1) {
  const std::string out =
      Type({".format csv", "INSERT INTO people (name) VALUES ('Zo\xC3\xAB');",
            "INSERT INTO people (name) VALUES ('\xE2\x82\xAC');",
            "SELECT name FROM people WHERE id > 2;"},
           /*utf8=*/true);
  EXPECT_EQ(out, "Result\n3\nname\nZo\xC3\xAB\n");
  EXPECT_NE(db_.Read("people.xml").find("<field>Zo\xEB</field>"), std::string::npos);
  EXPECT_NE(err_.find("line 1: character U+20AC"), std::string::npos) << err_;
}

TEST_F(ShellTest, ImportIsUndoneAndExportWritesAFile) {
  db_.Write("in.csv", "name,age\nDi,7\n");
  const std::string out = Type({".import " + db_.Path() + "in.csv people", ".format csv",
                                "SELECT name FROM people WHERE age < 10;", ".undo",
                                ".export people " + db_.Path() + "out.csv",
                                ".import " + db_.Path() + "in.csv"});
  EXPECT_EQ(out, "name\nDi\nPut back " + db_.Path() +
                     "people.xml as it was before the last change.\n");
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
  EXPECT_EQ(db_.Read("out.csv"), "id,name,age\n0,Ann,42\n1,bob,17\n2,Cy,30\n");
  EXPECT_NE(err_.find("1 record imported into people\n"), std::string::npos) << err_;
  EXPECT_NE(err_.find("usage: .import CSV_FILE NAME\n"), std::string::npos) << err_;
}

}  // namespace
}  // namespace qv::app
