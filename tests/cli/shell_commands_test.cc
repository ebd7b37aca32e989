// The dot commands that set how and where results are printed, and the
// ones for scripts: each fed to the shell as typed lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/dot_commands.h"
#include "app/cli/shell.h"
#include "app/cli/table_dump.h"
#include "engine/engine_fixture.h"
#include "support/typed_lines.h"

namespace qv::app {
namespace {

// Feeds typed lines to a shell running inside the test process, then compares what it prints, what
// it reports and what it leaves in files. Type builds a new session for each call, so settings
// made by dot commands last for that call only, while the database folder stays the same for the
// whole test. Standard output is Type's return value; standard error is kept in a member that the
// next call overwrites, so it has to be checked before typing again. The help test at the end
// needs no session.
class ShellCommandsTest : public ::testing::Test {
 protected:
  // The table holds Ann (42), bob (17) and Cy (30) with ids 0, 1 and 2, so age < 20 picks bob, age
  // > 40 picks Ann and age < 40 picks bob and Cy.
  void SetUp() override { db_.Write("people.xml", testing::PeopleTable()); }

  // Runs the shell on `folder` (the test folder when empty) with `lines`
  // and .quit; returns standard output and keeps standard error in err_.
  std::string Type(std::vector<std::string> lines, std::string folder = "") {
    lines.push_back(".quit");
    RunOptions options;
    options.database = folder.empty() ? db_.Path() : folder;
    std::ostringstream out, err;
    {
      // The session is destroyed at the end of this block, before the streams are read, so
      // anything it wrote while closing would be in the compared text too.
      Session session(options, TerminalText{false}, out, err);
      session.Start();
      TypedLines typed(std::move(lines));
      // Holds for each call, also where typed lines fail: a failing line must not change the
      // status of a shell left with .quit.
      EXPECT_EQ(RunShell(session, typed), kExitOk);
    }
    err_ = err.str();
    return out.str();
  }

  testing::TempFolder db_;
  std::string err_;
};

TEST_F(ShellCommandsTest, ModeHeadersSeparatorAndWidthChangeTheNextResults) {
  // Headers stay off from the second SELECT on: list and csv then drop the names, while line,
  // markdown and table still print them. The row separator "\n--\n" shows in list mode only. Width
  // 2 cuts "name" to "na" and "Ann" to "An".
  EXPECT_EQ(
      Type({".mode list", "SELECT name, age FROM people WHERE age > 20;", ".headers off",
            ".separator \\t \\n--\\n", "SELECT name, age FROM people WHERE age > 40;",
            ".mode line", "SELECT name, age FROM people WHERE age < 20;",
            ".mode markdown", "SELECT name FROM people WHERE age < 20;", ".mode table",
            ".width 2", "SELECT name FROM people WHERE age > 40;", ".format csv",
            "SELECT name FROM people WHERE age > 40;"}),
      "name|age\nAnn|42\nCy|30\n"
      "Ann\t42\n--\n"
      "name = bob\n age = 17\n"
      "| name |\n|------|\n| bob  |\n"
      "na\n--\nAn\n(1 row)\n"
      "Ann\n");
  EXPECT_EQ(err_, "");
}

// Full-SQL reads have nulls: .nullvalue is what they print as, but in
// json, which writes null; .timer follows those runs too.
TEST_F(ShellCommandsTest, NullValueAppliesToFullSqlReads) {
  // The same row is read twice, giving NIL in list mode and a bare null in json although
  // .nullvalue is still set. The timer's line must not appear here, since it goes to standard
  // error.
  EXPECT_EQ(Type({".full on", ".nullvalue NIL", ".mode list", "SELECT NULL AS x, 1 AS y;",
                  ".mode json", ".timer on", "SELECT NULL AS x, 1 AS y;"}),
            "x|y\nNIL|1\n[\n  {\"x\": null, \"y\": 1}\n]\n");
  EXPECT_NE(err_.find("Run Time: real "), std::string::npos) << err_;
}

TEST_F(ShellCommandsTest, BadUsesSayTheFormAndChangeNothing) {
  // Ten bad uses, then a valid .show that reveals the settings left behind. box is a good .mode
  // but a bad .format, which takes fewer names.
  const std::string out =
      Type({".mode xml", ".format box", ".headers maybe", ".width x", ".separator",
            ".once", ".timer", ".bail 1", ".cd", ".dump a b", ".show"});
  // Comparing the whole text fixes the order as well: one usage line for each bad command, and
  // nothing from .show.
  EXPECT_EQ(err_,
            "usage: .mode table|csv|json|list|line|tabs|markdown|box\n"
            "usage: .format table|csv|json\n"
            "usage: .headers on|off\n"
            "usage: .width [N ...] (whole numbers; 0 fits the values, -N aligns right)\n"
            "usage: .separator COL [ROW]\n"
            "usage: .once FILE|\"| COMMAND\"\n"
            "usage: .timer on|off\n"
            "usage: .bail on|off\n"
            "usage: .cd FOLDER\n"
            "usage: .dump [TABLE]\n");
  EXPECT_NE(
      out.find("        mode: table\n     headers: on\n   separator: \"|\" \"\\n\"\n"),
      std::string::npos)
      << out;
}

TEST_F(ShellCommandsTest, ShowTellsTheSettingsInForce) {
  // The shell receives the separator as a backslash and a letter, not as control characters; it
  // decodes them, and .show writes them back in the escaped form.
  const std::string out =
      Type({".mode csv", ".headers off", ".separator , \\r\\n", ".nullvalue NULL",
            ".width 3 -4", ".timer on", ".bail on", ".show"});
  EXPECT_EQ(out,
            "        mode: csv\n"
            "     headers: off\n"
            "   separator: \",\" \"\\r\\n\"\n"
            "   nullvalue: \"NULL\"\n"
            "       width: 3 -4\n"
            "       stats: off\n"
            "        full: off\n"
            "       timer: on\n"
            "     changes: off\n"
            "        bail: on\n"
            "      output: stdout\n"
            "    database: " +
                db_.Path() +
                "\n         cwd: " + std::filesystem::current_path().string() + "\n");
}

TEST_F(ShellCommandsTest, OutputAndOnceSendResultsToAFileOrACommand) {
  testing::TempFolder out_folder;
  const std::string all = out_folder.Path() + "all.txt";
  const std::string one = out_folder.Path() + "one.txt";
  const std::string piped = out_folder.Path() + "piped.txt";
  // .output holds until a bare .output and takes .print text too. .once covers a single result, so
  // the second SELECT after it is back on the screen.
  const std::string screen =
      Type({".format csv", ".output " + all, "SELECT name FROM people WHERE age > 40;",
            ".print between", "SELECT age FROM people WHERE age > 40;", ".output",
            ".once " + one, "SELECT name FROM people WHERE age < 20;",
            "SELECT name FROM people WHERE age < 40;", ".once | tr a-z A-Z > " + piped,
            "SELECT name FROM people WHERE age < 20;", ".print back"});
  EXPECT_EQ(out_folder.Read("all.txt"), "name\nAnn\nbetween\nage\n42\n");
  EXPECT_EQ(out_folder.Read("one.txt"), "name\nbob\n");
  // The file is written by the piped command, so the shell must have waited for that command to
  // end before Type returned. The header goes through the pipe as well, hence NAME.
  EXPECT_EQ(out_folder.Read("piped.txt"), "NAME\nBOB\n");
  // "name, bob, Cy" is the SELECT that follows the used-up .once; "back" shows that the screen is
  // in use again after the pipe.
  EXPECT_EQ(screen, "name\nbob\nCy\nback\n");
  EXPECT_EQ(err_, "");
}

// A target that is a table, its backup or a scratch file of a database
// folder is refused, as .export refuses it, and a link planted where the
// file is to be made is not written through; the output stays where it was.
TEST_F(ShellCommandsTest, OutputOntoATableOrThroughALinkIsRefused) {
  testing::TempFolder other;
  other.Write("victim", "keep me\n");
  std::filesystem::create_symlink(other.Path() + "victim", other.Path() + "link.txt");
  const std::string table = db_.Read("people.xml");
  // The backup does not exist yet and its name differs in case from the table's, and it is refused
  // all the same. The SELECT comes after three refusals, so its result must reach the screen.
  const std::string out = Type({".output " + db_.Path() + "people.xml",
                                ".once " + db_.Path() + "PEOPLE.xml.bak",
                                ".output " + other.Path() + "link.txt", ".format csv",
                                "SELECT name FROM people WHERE age < 20;"});
  EXPECT_EQ(out, "name\nbob\n");
  EXPECT_EQ(db_.Read("people.xml"), table);
  EXPECT_EQ(other.Read("victim"), "keep me\n");
  EXPECT_NE(
      err_.find("quorvane: cannot send the output to " + db_.Path() +
                "people.xml: it is the table file people.xml of " + db_.Path() + "\n"),
      std::string::npos)
      << err_;
  EXPECT_NE(err_.find("cannot send the output to " + db_.Path() +
                      "PEOPLE.xml.bak: it would be the backup"),
            std::string::npos)
      << err_;
  // This is the system's text for ELOOP, the error open gives for a link it was told not to
  // follow; the link itself is no loop.
  EXPECT_NE(err_.find("link.txt: Too many levels of symbolic links\n"), std::string::npos)
      << err_;
}

TEST_F(ShellCommandsTest, TimerAndChangesFollowEachRun) {
  Type({".changes on", "DELETE FROM people WHERE age < 20;", ".changes off", ".timer on",
        "SELECT name FROM people;"});
  EXPECT_NE(err_.find("changes: 0 added, 1 removed, 0 changed\n"), std::string::npos)
      << err_;
  // The second search starts one past the first hit, so finding nothing means the SELECT run after
  // .changes off added no line. With no first hit, npos + 1 wraps to 0 and this would pass, which
  // is why the check above is needed.
  EXPECT_EQ(err_.find("changes:", err_.find("changes:") + 1), std::string::npos) << err_;
  const size_t timer = err_.find("Run Time: real ");
  ASSERT_NE(timer, std::string::npos) << err_;
  EXPECT_NE(err_.find(" user ", timer), std::string::npos);
  EXPECT_NE(err_.find(" sys ", timer), std::string::npos);
}

// .read runs a file as one run; with .bail on, entry by entry, stopping at
// the first that fails (so the DELETE after it never runs).
TEST_F(ShellCommandsTest, BailStopsAReadAtTheFirstFailingEntry) {
  db_.Write("s.sql",
            ".format csv\nSELECT name FROM people WHERE age < 20;\n"
            "SELECT nosuch FROM people;\nDELETE FROM people;\n");
  const std::string out = Type({".bail on", ".read " + db_.Path() + "s.sql"});
  EXPECT_EQ(out, "name\nbob\n");
  EXPECT_NE(err_.find("quorvane: " + db_.Path() +
                      "s.sql line 3 failed; the rest is not run (.bail on)\n"),
            std::string::npos)
      << err_;
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
  // A file that reads itself ends, failing, instead of without end.
  db_.Write("self.sql", ".read " + db_.Path() + "self.sql\n");
  Type({".bail on", ".read " + db_.Path() + "self.sql"});
  EXPECT_NE(err_.find(".read nested too deeply"), std::string::npos) << err_;
}

TEST_F(ShellCommandsTest, CdChangesTheDirectoryButNotTheDatabase) {
  testing::TempFolder other;
  // The working directory belongs to the whole process, so .cd moves the test program too. It is
  // put back before the checks, or later tests would start in a folder that is gone.
  const std::filesystem::path before = std::filesystem::current_path();
  // A relative database folder stays the same folder.
  std::filesystem::current_path(db_.Path());
  // The database is given as "./", which means db_ only until .cd runs; the SELECT after it must
  // still find people there. here.csv, in contrast, is resolved in the new directory.
  const std::string out = Type(
      {".cd " + other.Path(), ".format csv", "SELECT name FROM people WHERE age < 20;",
       ".output here.csv", "SELECT name FROM people WHERE age > 40;", ".cd /nonexistent"},
      "./");
  const std::filesystem::path after = std::filesystem::current_path();
  std::filesystem::current_path(before);
  // Both sides are made canonical because the same folder can be spelled differently, for instance
  // with a trailing slash.
  EXPECT_EQ(std::filesystem::canonical(after), std::filesystem::canonical(other.Path()));
  EXPECT_EQ(out, "name\nbob\n");
  EXPECT_EQ(other.Read("here.csv"), "name\nAnn\n");
  EXPECT_NE(
      err_.find("quorvane: cannot change to /nonexistent: No such file or directory"),
      std::string::npos)
      << err_;
}

// The dump, run in an empty folder, gives the same fields, types, records
// (ids, gaps and lastid included); what the dialect cannot carry is named
// on standard error and left out, and nothing is dumped wrongly.
TEST_F(ShellCommandsTest, DumpRunInAnEmptyFolderGivesTheSameTables) {
  const std::vector<std::vector<std::string>> nasty = {
      {"0", "a,b", "1.5", "2024-02-01 10:30"},  // a comma always cuts
      {"3", "say \"hi\" (twice)", "-2e3", ""},
      {"4", "", "", ""},
      {"5", " lead; trail ", "0", "1"},
      {"7", "x#y", "1", "1"},  // "#" starts a comment inside quotes too
      {"8", "'quoted'", ".5", "2"},
      {"9", "\"", "", ""},  // a lone double quote
      {"10", "Zo\xEB \t tab", "", ""},
  };
  db_.Write("nasty.xml",
            testing::TableText(R"(<table fields="id,note,num,born" )"
                               R"(types="autoinc,string,float,datetime" lastid="12">)",
                               nasty));
  // types names one type for two fields. The comparison of bytes below requires the second field
  // to come back without a type, not with a default one.
  db_.Write("plain.xml", testing::TableText(R"(<table fields="a1,b1" types="integer">)",
                                            {{"1", "x"}, {"2", "(y)"}}));
  db_.Write("T.xml", testing::TableText(R"(<table fields="n,x" types="string">)", {}));
  testing::TempFolder empty;
  // Only standard output goes into the script, so the messages about what was left out do not end
  // up among its statements.
  db_.Write("dump.sql", Type({".dump"}));
  Type({".read " + db_.Path() + "dump.sql"}, empty.Path());

  std::vector<std::vector<std::string>> kept;
  // Ids 3, 4, 5, 8 and 10 remain. The expected lastid is still 12, above the highest id, so the
  // dump has to carry it separately from the records.
  for (const auto& record : nasty)
    if (record[0] != "0" && record[0] != "7" && record[0] != "9") kept.push_back(record);
  EXPECT_EQ(empty.Read("nasty.xml"),
            testing::TableText(R"(<table fields="id,note,num,born" )"
                               R"(types="autoinc,string,float,datetime" lastid="12">)",
                               kept));
  EXPECT_EQ(empty.Read("plain.xml"), db_.Read("plain.xml"));
  EXPECT_FALSE(empty.Exists("T.xml"));
  // Reading the script replaced err_, so the dump is run again just for its messages.
  Type({".dump"});
  // Records are numbered by position from 1, apart from their ids: id 7 is the fifth record and id
  // 9 the seventh. A bad value costs its record only, while a bad field name costs the whole
  // table.
  EXPECT_EQ(err_,
            "quorvane: .dump: table T: the field name \"n\" cannot be written in CREATE "
            "TABLE\n"
            "quorvane: .dump: table T: the table is left out\n"
            "quorvane: .dump: table nasty: record 1 (id \"0\"): note \"a,b\" cannot be "
            "written in a statement: a comma always separates two values\n"
            "quorvane: .dump: table nasty: record 1 (id \"0\") is left out\n"
            "quorvane: .dump: table nasty: record 5 (id \"7\"): note \"x#y\" cannot be "
            "written in a statement: \"#\" starts a comment, inside quotes too\n"
            "quorvane: .dump: table nasty: record 5 (id \"7\") is left out\n"
            "quorvane: .dump: table nasty: record 7 (id \"9\"): note \"\"\" cannot be "
            "written in a statement: a double quote ends a quoted value\n"
            "quorvane: .dump: table nasty: record 7 (id \"9\") is left out\n");
  // One table only.
  const std::string people = Type({".dump PEOPLE"});
  // The table is found whatever the case typed, and the statements use its stored name. Ids are
  // written out, so they do not depend on the automatic numbering.
  EXPECT_EQ(people,
            "CREATE TABLE people (id INT AUTO_INCREMENT, name TEXT, age INT);\n"
            "INSERT INTO people VALUES ( \"0\" , \"Ann\" , \"42\" );\n"
            "INSERT INTO people VALUES ( \"1\" , \"bob\" , \"17\" );\n"
            "INSERT INTO people VALUES ( \"2\" , \"Cy\" , \"30\" );\n");
}

TEST(DotCommandHelpTest, ListsEveryCommandOnce) {
  const std::string help = DotCommandHelp();
  for (const std::string& name : DotCommandNames()) {
    if (name == ".exit") continue;  // named in .quit's line
    // The line break before and the space after make the name match only as the first word of a
    // help line, not inside a description or as the start of a longer name.
    EXPECT_NE(help.find("\n" + name + " "), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace qv::app
