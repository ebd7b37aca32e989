// Command-line arguments of the quorvane runner.
#include "app/cli/run_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qv::app {
namespace {

// Feeds argument lists to ParseRunOptions and checks either the RunOptions it returns or the text
// of the UsageError it throws. One table of cases drives a parameterized test in which each case
// states only what differs from a run without arguments, and a second table loops over lists that
// must be refused. The plain tests cover what the first table has no field for: import and export,
// output and start-up switches, help and version. Every call passes the same program folder, which
// the expected default database path is built from.
const std::string kExe = "/opt/qv/";
// Must stay below kExe, since constants in one file are initialized in order. kExe ends in a
// slash, so joining gives "/opt/qv/data/testdb/".
const std::string kDefaultDb = kExe + "data/testdb/";

// Cases fill these fields by position, and fields left off the end keep the defaults here, which
// describe an empty argument list. A new field therefore belongs at the end with its own default;
// put in the middle, it would shift the values of existing cases.
struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  std::string database = kDefaultDb;
  OutputFormat format = OutputFormat::kTable;
  bool show_log = false;
  ScriptSource source = ScriptSource::kStdin;
  std::string script_file = "";
  std::string script_text = "";
};
// GoogleTest finds this by argument-dependent lookup and shows the case name in its output instead
// of dumping the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseRunOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

// A UsageError thrown here fails the case, so only lists that parse belong in its table.
TEST_P(ParseRunOptionsTest, FillsEveryOption) {
  const OptionsCase& c = GetParam();
  const RunOptions o = ParseRunOptions(c.args, kExe);
  EXPECT_EQ(o.database, c.database);
  EXPECT_EQ(o.format, c.format);
  EXPECT_EQ(o.show_log, c.show_log);
  EXPECT_EQ(o.source, c.source);
  EXPECT_EQ(o.script_file, c.script_file);
  EXPECT_EQ(o.script_text, c.script_text);
  // Checked for every case, so a list asking for help or version cannot join this table.
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.version);
}

using F = OutputFormat;
using S = ScriptSource;

// A case must spell out earlier fields to reach a later one: ShortExecute gives an empty
// script_file only to get to script_text. EmptyExecuteTextIsAnEmptyScript leaves both empty, so
// kText alone sets it apart from a run reading stdin.
INSTANTIATE_TEST_SUITE_P(
    Args, ParseRunOptionsTest,
    ::testing::Values(
        OptionsCase{"NothingReadsStdinOnTheDefaultFolder", {}},
        OptionsCase{"DashIsStdin", {"-"}},
        OptionsCase{"RelativeFolderGetsSlash", {"--db", "rel/db"}, "rel/db/"},
        OptionsCase{"FolderWithSlashKept", {"--db=/d/"}, "/d/"},
        OptionsCase{"ScriptFileAnywhere",
                    {"my.sql", "--db", "d", "--format", "csv", "--log"},
                    "d/",
                    F::kCsv,
                    true,
                    S::kFile,
                    "my.sql"},
        OptionsCase{"FormatAfterEquals", {"--format=json"}, kDefaultDb, F::kJson},
        OptionsCase{"TableFormatByName", {"--format", "table"}, kDefaultDb, F::kTable},
        OptionsCase{"ShortExecute",
                    {"-e", "SELECT * FROM t"},
                    kDefaultDb,
                    F::kTable,
                    false,
                    S::kText,
                    "",
                    "SELECT * FROM t"},
        OptionsCase{"LongExecuteWithEqualsInTheText",
                    {"--execute=SELECT * FROM t WHERE a = 1"},
                    kDefaultDb,
                    F::kTable,
                    false,
                    S::kText,
                    "",
                    "SELECT * FROM t WHERE a = 1"},
        // The value of an option is taken whole, even when it looks like one.
        OptionsCase{"ExecuteTextStartingWithDash",
                    {"-e", "--db"},
                    kDefaultDb,
                    F::kTable,
                    false,
                    S::kText,
                    "",
                    "--db"},
        OptionsCase{"FolderStartingWithDash", {"--db", "-x"}, "-x/"},
        OptionsCase{"EmptyExecuteTextIsAnEmptyScript",
                    {"-e", ""},
                    kDefaultDb,
                    F::kTable,
                    false,
                    S::kText},
        OptionsCase{"DoubleDashEndsOptions",
                    {"--log", "--", "-odd.sql"},
                    kDefaultDb,
                    F::kTable,
                    true,
                    S::kFile,
                    "-odd.sql"}),
    [](const auto& info) { return std::string(info.param.name); });

// Has no name because the rows run in one loop, where the arguments themselves identify a failing
// row.
struct BadCase {
  std::vector<std::string> args;
  const char* message;
};

// Messages are compared whole, so a change of wording or a new format name must be made here too.
// An unknown option is reported without its value: "--verbose=1" gives "unknown option --verbose".
TEST(ParseRunOptionsErrors, BadArgumentsSayWhatIsWrong) {
  const std::vector<BadCase> bad = {
      {{"--db"}, "--db needs a value"},
      {{"-e"}, "-e needs a value"},
      {{"--format"}, "--format needs a value"},
      {{"--db", ""}, "--db needs a folder name"},
      {{"--db="}, "--db needs a folder name"},
      {{"--db", "a", "--db", "b"}, "--db given twice"},
      {{"--format", "csv", "--format=json"}, "--format given twice"},
      {{"--format", "xml"},
       "unknown format 'xml' (use table, csv, json, list, line, tabs, markdown or box)"},
      {{"--format", "CSV"},
       "unknown format 'CSV' (use table, csv, json, list, line, tabs, markdown or box)"},
      {{"a.sql", "b.sql"}, "more than one script given"},
      {{"a.sql", "-e", "x"}, "more than one script given"},
      {{"-e", "x", "-"}, "more than one script given"},
      {{"--execute", "x", "-e", "y"}, "more than one script given"},
      {{""}, "empty script file name"},
      {{"--verbose"}, "unknown option --verbose"},
      {{"--verbose=1"}, "unknown option --verbose"},
      {{"-x"}, "unknown option -x"},
      {{"--log=yes"}, "--log takes no value"},
      {{"--raw=1"}, "--raw takes no value"},
      {{"--import", "a.csv"}, "--import needs --table NAME"},
      {{"--table", "t"}, "--table goes with --import"},
      {{"--types", "string"}, "--types goes with --import"},
      {{"--import", "a.csv", "--table", "t", "--export", "t"},
       "--import and --export both given"},
      {{"--import", "a.csv", "--table", "t", "q.sql"}, "--import takes no script"},
      {{"--export", "t", "-e", "x"}, "--export takes no script"},
      {{"--export="}, "--export needs a table name"},
      {{"--header=1"}, "--header takes no value"},
      {{"--separator"}, "--separator needs a value"},
      {{"-cmd"}, "-cmd needs a value"},
      {{"-init", "a", "-init", "b"}, "-init given twice"},
      {{"-init", ""}, "-init needs a file name"},
      {{"-batch", "-interactive"}, "-batch and -interactive both given"},
      {{"-interactive", "q.sql"}, "-interactive takes no script"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    try {
      ParseRunOptions(c.args, kExe);
      // Reached only when nothing was thrown. It does not end the test, so the remaining rows
      // still run.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& e) {
      // Compares characters; EXPECT_EQ on two C strings would compare pointers.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ParseRunOptionsTest, ImportExportAndSwitches) {
  const RunOptions import = ParseRunOptions(
      {"--import", "in.csv", "--table=pets", "--types", "autoinc,string", "--raw"}, kExe);
  EXPECT_EQ(import.import_file, "in.csv");
  EXPECT_EQ(import.import_table, "pets");
  EXPECT_EQ(import.import_types, "autoinc,string");
  EXPECT_TRUE(import.raw);
  EXPECT_FALSE(import.script_named);
  const RunOptions exported = ParseRunOptions({"--export", "pets", "--stats"}, kExe);
  EXPECT_EQ(exported.export_table, "pets");
  EXPECT_TRUE(exported.stats);
  // An empty list and "-" both give kStdin, so the source cannot tell them apart; script_named
  // can. It is true for "-" and for an empty -e text, and false when no script was given.
  EXPECT_FALSE(ParseRunOptions({}, kExe).script_named);
  EXPECT_TRUE(ParseRunOptions({"-"}, kExe).script_named);
  EXPECT_TRUE(ParseRunOptions({"-e", ""}, kExe).script_named);
}

TEST(ParseRunOptionsTest, OutputAndStartUpOptions) {
  const RunOptions o =
      ParseRunOptions({"--format", "markdown", "--no-header", "--separator", ";", "-cmd",
                       ".timer on", "--cmd=.print hi", "-init", "my.rc", "-batch"},
                      kExe);
  EXPECT_EQ(o.format, OutputFormat::kMarkdown);
  EXPECT_FALSE(o.headers);
  EXPECT_EQ(o.separator, ";");
  // Repeated commands are collected in the order given, from either spelling, whereas a second
  // -init is an error.
  EXPECT_EQ(o.commands, (std::vector<std::string>{".timer on", ".print hi"}));
  EXPECT_EQ(o.init_file, "my.rc");
  EXPECT_TRUE(o.batch);
  EXPECT_FALSE(o.interactive);
  // The later of the two header switches wins here, while -batch with -interactive is refused.
  const RunOptions d = ParseRunOptions({"--no-header", "--header", "-interactive"}, kExe);
  EXPECT_TRUE(d.headers);
  EXPECT_EQ(d.separator, "|");
  EXPECT_TRUE(d.interactive);
  // Every format name gives its format back.
  std::istringstream names(kFormatNames);
  for (std::string name; std::getline(names, name, '|');) {
    OutputFormat format;
    // Must be an ASSERT: format has no value until the lookup succeeds, and the next line reads
    // it.
    ASSERT_TRUE(FormatByName(name, format)) << name;
    EXPECT_EQ(FormatName(format), name);
  }
}

// These requests come back as flags in the result, not as a UsageError, and a script named beside
// -h does not get in the way.
TEST(ParseRunOptionsErrors, HelpAndVersionAreNoErrors) {
  EXPECT_TRUE(ParseRunOptions({"--help"}, kExe).help);
  EXPECT_TRUE(ParseRunOptions({"-h", "q.sql"}, kExe).help);
  EXPECT_TRUE(ParseRunOptions({"--version"}, kExe).version);
}

}  // namespace
}  // namespace qv::app
