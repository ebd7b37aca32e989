// The runner's commands on table files by path: how their options are
// read, and what --merge, --diff and --export-file print and exit with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/git_setup.h"
#include "app/cli/run_options.h"
#include "cli/program_runner.h"

namespace qv::testing {
namespace {

using app::ParseRunOptions;
using app::TableTool;
using app::UsageError;

// Only the parser runs here, no program is started: accepted command lines come first, then
// refused ones with the exact message for each.
TEST(TableToolOptionsTest, FilesAreOperandsAndNoScript) {
  // --path takes the next argument as its value even though it starts with a dash. The three words
  // left over go to tool_files in the order given, which is what tells BASE, OURS and THEIRS
  // apart.
  const app::RunOptions merge =
      ParseRunOptions({"--path", "-db/p.xml", "--merge", "b", "o", "t"}, "/opt/");
  EXPECT_EQ(merge.tool, TableTool::kMerge);
  EXPECT_EQ(merge.tool_files, (std::vector<std::string>{"b", "o", "t"}));
  EXPECT_EQ(merge.tool_path, "-db/p.xml");
  EXPECT_FALSE(merge.script_named);
  // After -- the words -a and -c count as operands, not options. Seven operands are accepted
  // beside the plain two, because git calls a diff driver with seven.
  EXPECT_EQ(
      ParseRunOptions({"--diff", "--", "-a", "b", "1", "2", "-c", "3", "4"}, "/opt/")
          .tool_files.size(),
      7u);
  EXPECT_EQ(ParseRunOptions({"--git-setup"}, "/opt/").tool_files.size(), 0u);

  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--merge", "b", "o"}, "--merge needs three files: BASE OURS THEIRS"},
      {{"--diff", "a", "b", "c"}, "--diff needs two files: OLD NEW"},
      {{"--export-file"}, "--export-file needs one table file"},
      {{"--git-setup", "a", "b"}, "--git-setup takes at most one folder"},
      {{"--merge", "--diff", "a", "b"}, "--diff goes with no other command"},
      {{"--diff", "a", "b", "-e", "x"},
       "a table file command takes no script, --import, --export or --full"},
      {{"--full", "--git-setup"},
       "a table file command takes no script, --import, --export or --full"},
      {{"--path", "p", "q.sql"}, "--path goes with --merge"},
      {{"--merge=x"}, "--merge takes no value"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    try {
      ParseRunOptions(c.args, "/opt/");
      // Reached only if the parser accepts the line. It records the failure without throwing, so
      // the remaining rows are still tried.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ShellWordTest, AnyPathIsOneWordForTheShell) {
  EXPECT_EQ(app::ShellWord("/usr/bin/quorvane"), "'/usr/bin/quorvane'");
  // Nothing can be escaped inside single quotes, so the quote in it's closes the word, adds \' and
  // opens it again. The $ and the backticks need no such care, since single quotes keep them
  // literal.
  EXPECT_EQ(app::ShellWord("/a b/it's/$x`y`"), "'/a b/it'\\''s/$x`y`'");
}

// With lastid at 2 the next new id is 3, although the rows written under this header may use only
// 0 and 1.
const char* kHeader =
    R"(<table fields="id,name,city" types="autoinc,string,string" lastid="2">)";

class TableToolsTest : public ::testing::Test {
 protected:
  // The name is appended with no separator, so this relies on the folder's path ending in one.
  std::string Path(const std::string& name) { return dir_.Path() + name; }
  void Write(const std::string& name, const std::vector<std::vector<std::string>>& rows,
             const std::string& header = kHeader) {
    TableFileBuilder table(header);
    for (const auto& row : rows) table.Add(row);
    dir_.Write(name, table.Text());
  }
  TempFolder dir_;
};

TEST_F(TableToolsTest, MergeExitsByWhatIsLeft) {
  Write("base.xml", {{"0", "Ann", "Oslo"}});
  Write("ours.xml", {{"0", "Ann", "Rome"}, {"1", "Bob", "Lima"}});
  Write("theirs.xml", {{"0", "Anna", "Oslo"}, {"1", "Cy", "Faro"}});
  ProgramRun run = RunProgram({"--merge", Path("base.xml"), Path("ours.xml"),
                               Path("theirs.xml"), "--path", "db/p.xml"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Ours keeps id 1 and theirs moves to lastid + 1 = 3. The --path value, not the file's real
  // path, names the table in the message.
  EXPECT_EQ(run.err,
            "quorvane: db/p.xml: their record 1 is now 3 (both sides added id 1)\n");
  // The merge result is written into the OURS file. Record 0 merges field by field: Anna comes
  // from theirs, Rome from ours.
  EXPECT_EQ(RunProgram({"--export-file", Path("ours.xml"), "--format", "csv"}).out,
            "id,name,city\n0,Anna,Rome\n1,Bob,Lima\n3,Cy,Faro\n");

  // The base still says Oslo, so Rome against Faro changes one field in two ways and cannot be
  // settled.
  Write("ours.xml", {{"0", "Ann", "Rome"}});
  Write("theirs.xml", {{"0", "Ann", "Faro"}});
  run = RunProgram({"--merge", Path("base.xml"), Path("ours.xml"), Path("theirs.xml")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("1 record in conflict"), std::string::npos) << run.err;

  dir_.Write("notes.txt", "no table here\n");
  // Taken after the conflict run and before the failing one, so the last check compares against
  // what that run left.
  const std::string ours = dir_.Read("ours.xml");
  run = RunProgram({"--merge", Path("base.xml"), Path("ours.xml"), Path("notes.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot merge"), std::string::npos) << run.err;
  EXPECT_EQ(dir_.Read("ours.xml"), ours);
}

TEST_F(TableToolsTest, DiffNamesRecordsAndChangedFields) {
  // Record 2 is the same on both sides and must not appear in the output.
  Write("old.xml", {{"0", "Ann", "Oslo"}, {"1", "Bob", "Rome"}, {"2", "Zo\xeb", "Lima"}});
  Write("new.xml",
        {{"0", "Ann", "Bergen"}, {"2", "Zo\xeb", "Lima"}, {"3", "Cy", "Faro"}});
  ProgramRun run = RunProgram({"--diff", Path("old.xml"), Path("new.xml")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "--- " + Path("old.xml") + "\n+++ " + Path("new.xml") +
                         "\n~ id 0\n    city: Oslo \u2192 Bergen\n"
                         "+ id 3\n    id: 3\n    name: Cy\n    city: Faro\n"
                         "- id 1\n    id: 1\n    name: Bob\n    city: Rome\n");
  EXPECT_EQ(RunProgram({"--diff", Path("old.xml"), Path("old.xml")}).status, 0);
  EXPECT_EQ(RunProgram({"--diff", Path("old.xml"), Path("none.xml")}).status, 2);
  // As git's diff driver: the path, then each side's file, hash and mode.
  run = RunProgram({"--diff", "--", "db/people.xml", Path("old.xml"), "abc", "100644",
                    "/dev/null", "0000", "100644"});
  // The status is 0 although the sides differ, since git takes any other status from a diff driver
  // as a failure.
  EXPECT_EQ(run.status, 0);
  // Each heading line is 20 bytes and "fields: " is 8, hence 48.
  EXPECT_EQ(run.out.substr(0, 48), "--- a/db/people.xml\n+++ b/db/people.xml\nfields: ");

  // Without ids, records are told by their place; a change of one value
  // is one record removed and one added.
  const char* tags = R"(<table fields="tag,n" types="string,integer">)";
  Write("old.xml", {{"red", "1"}, {"blue", "2"}}, tags);
  // The second red,1 has no partner left in the old file, so it counts as added.
  Write("new.xml", {{"red", "1"}, {"blue", "3"}, {"red", "1"}}, tags);
  // Added records are numbered by their place in the new file and removed ones by their place in
  // the old, so record 2 appears under both signs.
  run = RunProgram({"--diff", Path("old.xml"), Path("new.xml")}, "", "", "C");
  EXPECT_EQ(run.out, "--- " + Path("old.xml") + "\n+++ " + Path("new.xml") +
                         "\n+ record 2\n    tag: blue\n    n: 3\n"
                         "+ record 3\n    tag: red\n    n: 1\n"
                         "- record 2\n    tag: blue\n    n: 2\n");
}

}  // namespace
}  // namespace qv::testing
