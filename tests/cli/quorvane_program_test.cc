// The quorvane program as a user runs it: arguments, standard input,
// standard output, standard error and the exit status, on database
// folders the tests make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/run_options.h"
#include "app/version.h"
#include "cli/program_runner.h"
#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/text.h"

namespace qv::testing {
namespace {

const std::string kUsageError =
    std::string(app::kUsage) + "\nTry 'quorvane --help' for more information.\n";

void ExpectRun(const ProgramRun& run, int status, const std::string& out,
               const std::string& err) {
  EXPECT_EQ(run.status, status);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
}

const std::string kSelecReason =
    "\"SELEC\" is not a statement word (the words are SELECT, INSERT, UPDATE, DELETE, "
    "CREATE and DROP)\n";
const std::string kUnknownWordLine = std::string(msg::kUnknownWord) + "\n";

// A script, run with --format csv on the same folder as the steps before
// it, and what the program prints for it.
struct Step {
  const char* script;
  int status;
  const char* out;
  std::string err;
};

// Every statement kind, in a database folder that starts empty; each run
// prints the records its script leaves (a script of several message
// results gives one record per message).
TEST(QuorvaneProgram, EveryStatementKindAsCsv) {
  TempFolder db;
  const Step steps[] = {
      {"CREATE TABLE pets (id INT AUTO_INCREMENT, name VARCHAR(20), num INT)", 0,
       "Result\nCommand finished succesfully\n", ""},
      {"INSERT INTO pets (name, num) VALUES ('Rex', 7)", 0, "Result\n0\n", ""},
      {"INSERT INTO pets (name, num) VALUES ('Bo', 3); "
       "INSERT INTO pets (name, num) VALUES ('Cy', 4)",
       0, "Result\n1\n2\n", ""},
      {"SELECT * FROM pets", 0, "id,name,num\n0,Rex,7\n1,Bo,3\n2,Cy,4\n", ""},
      {"UPDATE pets SET num=8 WHERE name = 'Rex'", 0,
       "Result\nCommand finished succesfully\n", ""},
      {"DELETE FROM pets WHERE num < 4", 0, "Result\nCommand finished succesfully\n", ""},
      {"SELECT name, num FROM pets ORDER BY name", 0, "name,num\nCy,4\nRex,8\n", ""},
      {"SELECT name FROM pets WHERE num > 100", 0, "name\n", ""},
      // A run that reports an error prints no data: why, then the error, on
      // standard error alone, also when later statements report it too.
      {"SELEC x", 1, "",
       "Cause: statement 1 (SELEC x): " + kSelecReason + kUnknownWordLine},
      {"SELEC x; SELECT * FROM pets", 1, "",
       "Cause: statement 1 (SELEC x): " + kSelecReason + kUnknownWordLine},
      {"SELECT * FROM pets; SELEC x", 1, "",
       "Cause: statement 2 (SELEC x): " + kSelecReason + kUnknownWordLine},
      // A statement cut short ends the run outside any statement; the
      // dataset opens empty and reports why.
      {"DROP TABLE", 1, "",
       "Cause: statement 1 (DROP TABLE): the statement ends before its table name\n"
       "Error: Incomplete statement\n"},
      {"SELECT name FROM pets; INSERT INTO", 1, "",
       "Cause: statement 2 (INSERT INTO): the statement ends before its table name\n"
       "Error: Incomplete statement\n"},
      {"", 0, "", ""},
      {"# nothing but a comment\n", 0, "", ""},
      {"DROP TABLE pets", 0, "Result\nCommand finished succesfully\n", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.script);
    ExpectRun(RunProgram({"--db", db.Path(), "--format", "csv", "-e", step.script}),
              step.status, step.out, step.err);
  }
  EXPECT_FALSE(db.Exists("pets.xml"));
}

// A result whose fields cannot be made fails to open: status 2, a message
// naming the field, no records printed, and no data changed.
TEST(QuorvaneProgram, RepeatedColumnNamesFailToOpen) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  for (const char* script :
       {"SELECT name, name FROM people", "SELECT name, NAME FROM people"}) {
    SCOPED_TRACE(script);
    const ProgramRun run = RunProgram({"--db", db.Path(), "-e", script});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("quorvane: cannot open the result: ", 0), 0u) << run.err;
    EXPECT_NE(UpperCase(run.err).find("NAME"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
  }
  EXPECT_EQ(db.Entries(), std::vector<std::string>{"people.xml"});
  EXPECT_EQ(db.Read("people.xml"), PeopleTable());
}

// A table whose values need quoting in CSV and escaping in JSON, with
// 8-bit letters.
std::string OddTable() {
  return TableText(
      R"(<table fields="id,name,note" types="autoinc,string,string" lastid="1">)",
      {{"0", "Zo\xEB", "say \"hi\", then go"}, {"1", "\xC5sa", "back\\slash"}});
}

struct FormatCase {
  const char* name;
  std::vector<std::string> format_args;
  const char* out;
  const char* locale = "C.UTF-8";
};
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class QuorvaneFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(QuorvaneFormat, PrintsTheRecords) {
  TempFolder db;
  db.Write("odd.xml", OddTable());
  std::vector<std::string> args = GetParam().format_args;
  args.insert(args.end(), {"--db", db.Path(), "-e", "SELECT * FROM odd"});
  ExpectRun(RunProgram(args, "", "", GetParam().locale), 0, GetParam().out, "");
}

const char* const kRawTable =
    "id  name  note\n"
    "--  ----  -----------------\n"
    "0   Zo\xEB   say \"hi\", then go\n"
    "1   \xC5sa   back\\slash\n"
    "(2 rows)\n";
const char* const kRawCsv =
    "id,name,note\n"
    "0,Zo\xEB,\"say \"\"hi\"\", then go\"\n"
    "1,\xC5sa,back\\slash\n";
// JSON is UTF-8 in every mode.
const char* const kJson =
    "[\n"
    "  {\"id\": 0, \"name\": \"Zo\xC3\xAB\", \"note\": "
    "\"say \\\"hi\\\", then go\"},\n"
    "  {\"id\": 1, \"name\": \"\xC3\x85sa\", \"note\": \"back\\\\slash\"}\n"
    "]\n";

// Under a UTF-8 locale every format prints the Latin-1 letters as UTF-8,
// and the table's columns stay aligned by letters, not bytes. --raw, or
// any other locale, prints the bytes as they are.
INSTANTIATE_TEST_SUITE_P(
    Formats, QuorvaneFormat,
    ::testing::Values(FormatCase{"TableIsTheDefault",
                                 {},
                                 "id  name  note\n"
                                 "--  ----  -----------------\n"
                                 "0   Zo\xC3\xAB   say \"hi\", then go\n"
                                 "1   \xC3\x85sa   back\\slash\n"
                                 "(2 rows)\n"},
                      FormatCase{"Csv",
                                 {"--format", "csv"},
                                 "id,name,note\n"
                                 "0,Zo\xC3\xAB,\"say \"\"hi\"\", then go\"\n"
                                 "1,\xC3\x85sa,back\\slash\n"},
                      FormatCase{"Json", {"--format=json"}, kJson},
                      FormatCase{"RawTable", {"--raw", "--format", "table"}, kRawTable},
                      FormatCase{"RawCsv", {"--format", "csv", "--raw"}, kRawCsv},
                      FormatCase{"RawJson", {"--raw", "--format=json"}, kJson},
                      FormatCase{"OtherLocaleTable", {}, kRawTable, "C"},
                      FormatCase{"OtherLocaleCsv", {"--format", "csv"}, kRawCsv, "C"},
                      FormatCase{"OtherLocaleJson", {"--format", "json"}, kJson, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuorvaneProgram, EmptyScriptPrintsAnEmptyArrayInJson) {
  TempFolder db;
  ExpectRun(RunProgram({"--db", db.Path(), "--format", "json", "-e", ""}), 0, "[]\n", "");
  ExpectRun(RunProgram({"--db", db.Path(), "--format", "table"}, ""), 0, "", "");
}

// The script comes from -e, --execute, a file, "-" or standard input.
TEST(QuorvaneProgram, ScriptSources) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  db.Write("q.sql", "# the adults\r\nSELECT name FROM people WHERE age > 20\r\n");
  const std::string adults = "name\nAnn\nCy\n";
  const std::string select = "SELECT name FROM people WHERE age > 20";
  const std::vector<std::string> csv = {"--db", db.Path(), "--format", "csv"};
  auto with = [&csv](std::vector<std::string> more) {
    more.insert(more.begin(), csv.begin(), csv.end());
    return more;
  };
  ExpectRun(RunProgram(with({"-e", select})), 0, adults, "");
  ExpectRun(RunProgram(with({"--execute", select})), 0, adults, "");
  ExpectRun(RunProgram(with({db.Path() + "q.sql"})), 0, adults, "");
  // A CR alone ends a line, as when the workbench loads the file into a
  // tab: the comment ends there and the statement runs.
  db.Write("cr.sql", "# the adults\rSELECT name FROM people WHERE age > 20\r");
  ExpectRun(RunProgram(with({db.Path() + "cr.sql"})), 0, adults, "");
  ExpectRun(RunProgram(with({"-"}), select), 0, adults, "");
  ExpectRun(RunProgram(csv, select), 0, adults, "");
  // With -e, standard input is not read.
  ExpectRun(RunProgram(with({"-e", "SELECT age FROM people WHERE name = 'Cy'"}), select),
            0, "age\n30\n", "");
}

// A relative folder without a trailing "/" is found from the working folder.
TEST(QuorvaneProgram, RelativeDatabaseFolder) {
  TempFolder work;
  std::filesystem::create_directory(work.Path() + "mydb");
  std::filesystem::create_directory(work.Path() + "mydb/sub");
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  std::filesystem::copy_file(db.Path() + "people.xml", work.Path() + "mydb/people.xml");
  std::filesystem::copy_file(db.Path() + "people.xml",
                             work.Path() + "mydb/sub/people.xml");
  const std::string script = "SELECT name FROM people WHERE name = 'Cy'";
  for (const char* folder : {"mydb", "mydb/", "./mydb/sub", "mydb/sub/../sub"}) {
    SCOPED_TRACE(folder);
    ExpectRun(
        RunProgram({"--format", "csv", "--db", folder, "-e", script}, "", work.Path()), 0,
        "name\nCy\n", "");
  }
  // The change lands in the relative folder.
  ExpectRun(RunProgram({"--format", "csv", "--db", "mydb", "-e", "DROP TABLE people"}, "",
                       work.Path()),
            0, "Result\nCommand finished succesfully\n", "");
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "mydb/people.xml"));
  EXPECT_TRUE(std::filesystem::exists(work.Path() + "mydb/sub/people.xml"));
}

// Without --db the folder is data/testdb/ beside the program; the test
// reads it without depending on what the sample tables hold.
TEST(QuorvaneProgram, DefaultDatabaseIsTheSampleBesideTheProgram) {
  const std::vector<std::string> select = {"--format", "csv", "-e",
                                           "SELECT * FROM people"};
  const ProgramRun by_default = RunProgram(select, "", "/");
  std::vector<std::string> explicit_db = {"--db", kAppDir + "data/testdb"};
  explicit_db.insert(explicit_db.end(), select.begin(), select.end());
  const ProgramRun named = RunProgram(explicit_db);
  EXPECT_EQ(by_default.status, 0) << by_default.err;
  EXPECT_EQ(by_default.err, "");
  EXPECT_EQ(by_default.out.rfind("id,", 0), 0u) << by_default.out;
  EXPECT_EQ(by_default.out, named.out);
}

// Checks that `text` is one log line per message, in order, each a time
// stamp, a blank and the message, ending in LF.
void ExpectLogLines(const std::string& text, const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text does not end in a line end: " << text;
  ASSERT_EQ(lines.size(), messages.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string tail = " " + messages[i];
    EXPECT_GT(lines[i].size(), tail.size()) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), tail.size())),
              tail)
        << lines[i];
  }
}

TEST(QuorvaneProgram, LogOnStandardErrorNewestFirstThenTheLastError) {
  TempFolder db;
  const ProgramRun ok = RunProgram(
      {"--db", db.Path(), "--format", "csv", "--log", "-e",
       "CREATE TABLE a1 (id INT AUTO_INCREMENT, x INT); SELECT * FROM a1 WHERE x > 1"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "id,x\n");
  EXPECT_EQ(ok.err.find('\r'), std::string::npos) << ok.err;
  ExpectLogLines(ok.err,
                 {"Command finished succesfully", "Command finished succesfully"});

  const std::string error = msg::kUnknownWord;
  const ProgramRun bad = RunProgram(
      {"--db", db.Path(), "--format", "csv", "--log", "-e", "DROP TABLE a1; SELEC x"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  // The log, newest first, then the last error as the last line.
  const size_t last_line = bad.err.rfind('\n', bad.err.size() - 2) + 1;
  EXPECT_EQ(bad.err.substr(last_line), error + "\n");
  const std::string cause =
      "Cause: statement 2 (SELEC x): \"SELEC\" is not a statement word (the words are "
      "SELECT, INSERT, UPDATE, DELETE, CREATE and DROP)";
  ExpectLogLines(bad.err.substr(0, last_line),
                 {error, cause, "Command finished succesfully"});

  // Without --log the cause lines, then the last error.
  ExpectRun(RunProgram({"--db", db.Path(), "-e", "# one\n SELEC x"}), 1,
            "Result\n-------------------------------------\n" + error + "\n(1 row)\n",
            "Cause: statement 1 (SELEC x): " + kSelecReason + error + "\n");
}

TEST(QuorvaneProgram, HelpAndVersion) {
  ExpectRun(RunProgram({"--help"}), 0, app::kHelp, "");
  ExpectRun(RunProgram({"-h"}), 0, app::kHelp, "");
  ExpectRun(RunProgram({"--version"}), 0, std::string("quorvane ") + app::kVersion + "\n",
            "");
}

// Failures before the run: status 2, a message on standard error, nothing
// on standard output, and no file written into the database folder.
TEST(QuorvaneProgram, FailuresBeforeTheRunChangeNothing) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  TempFolder scratch;
  const std::string missing = scratch.Path() + "missing.sql";
  const std::string no_folder = scratch.Path() + "nodb";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--bogus"}, "quorvane: unknown option --bogus\n" + kUsageError},
      {{"--db"}, "quorvane: --db needs a value\n" + kUsageError},
      {{"--format", "xml", "-e", "DROP TABLE people"},
       "quorvane: unknown format 'xml' (use table, csv, json, list, line, tabs, markdown "
       "or box)\n" +
           kUsageError},
      {{"a.sql", "-e", "DROP TABLE people"},
       "quorvane: more than one script given\n" + kUsageError},
      {{missing},
       "quorvane: cannot read script file " + missing + ": No such file or directory\n"},
      {{scratch.Path()},
       "quorvane: cannot read script file " + scratch.Path() + ": Is a directory\n"},
      {{"--db", no_folder, "-e", "CREATE TABLE t (id INT)"},
       "quorvane: cannot open database folder " + no_folder +
           "/: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--db", db.Path()};
    if (c.args.front() == "--db") args.clear();
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    ExpectRun(RunProgram(args, "DROP TABLE people"), 2, "", c.err);
  }
  EXPECT_EQ(db.Entries(), std::vector<std::string>{"people.xml"});
  EXPECT_FALSE(std::filesystem::exists(no_folder));
}

// The run writes its log file, empty, beside the program, as the
// workbench does at start.
TEST(QuorvaneProgram, LogFileBesideTheProgramIsEmpty) {
  TempFolder db;
  ASSERT_EQ(RunProgram({"--db", db.Path(), "-e", "SELEC x"}).status, 1);
  EXPECT_TRUE(std::filesystem::exists(kAppDir + "quorvane.log"));
  EXPECT_EQ(std::filesystem::file_size(kAppDir + "quorvane.log"), 0u);
}

// Notes come first on standard error, in every format, with and without
// the log, and change neither the records printed nor the exit status.
TEST(QuorvaneProgram, NotesBeforeTheErrorLinesInEveryFormat) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  const std::string note =
      "Note: statement 1 (SELECT name FROM people LIMIT 2): LIMIT 2 is passed over: "
      "SELECT shows up to 500 records\n";
  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    const ProgramRun plain = RunProgram(
        {"--db", db.Path(), "--format", format, "-e", "SELECT name FROM people"});
    ExpectRun(RunProgram({"--db", db.Path(), "--format", format, "-e",
                          "SELECT name FROM people LIMIT 2"}),
              0, plain.out, note);
    const ProgramRun failed =
        RunProgram({"--db", db.Path(), "--format", format, "--log", "-e",
                    "SELECT name FROM people LIMIT 2; SELEC x"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.starts_with(note)) << failed.err;
  }
}

}  // namespace
}  // namespace qv::testing
