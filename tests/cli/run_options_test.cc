// Command-line arguments of quorvane-run.
#include "app/cli/run_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace qv::app {
namespace {

const std::string kExe = "/opt/qv/";

struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  std::string database;
  std::string script_file;
  std::string script_text;
};
void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseRunOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseRunOptionsTest, FillsFolderAndScript) {
  const OptionsCase& c = GetParam();
  RunOptions o = ParseRunOptions(c.args, kExe);
  EXPECT_EQ(o.database, c.database);
  EXPECT_EQ(o.script_file, c.script_file);
  EXPECT_EQ(o.script_text, c.script_text);
  EXPECT_EQ(o.inline_script, c.script_file.empty());
  EXPECT_FALSE(o.help);
}

INSTANTIATE_TEST_SUITE_P(
    Args, ParseRunOptionsTest,
    ::testing::Values(
        OptionsCase{"Defaults", {}, kExe + "data/testdb/", kExe + "sql/query0.sql", ""},
        OptionsCase{"FolderGetsSlash",
                    {"--db", "rel/db"},
                    "rel/db/",
                    kExe + "sql/query0.sql",
                    ""},
        OptionsCase{
            "FolderWithSlashKept", {"--db", "/d/"}, "/d/", kExe + "sql/query0.sql", ""},
        OptionsCase{"ScriptFile", {"my.sql", "--db", "d"}, "d/", "my.sql", ""},
        OptionsCase{"InlineScript",
                    {"-e", "SELECT * FROM t"},
                    kExe + "data/testdb/",
                    "",
                    "SELECT * FROM t"},
        // The -e text is taken whole, even when it looks like an option.
        OptionsCase{"InlineTextStartingWithDash",
                    {"-e", "--db"},
                    kExe + "data/testdb/",
                    "",
                    "--db"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseRunOptionsErrors, BadArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"--db"},           {"-e"},
      {"--db", ""},       {"--db", "a", "--db", "b"},
      {"a.sql", "b.sql"}, {"a.sql", "-e", "x"},
      {"--verbose"},      {"-x"},
  };
  for (const auto& args : bad)
    EXPECT_THROW(ParseRunOptions(args, kExe), UsageError)
        << ::testing::PrintToString(args);
}

TEST(ParseRunOptionsErrors, HelpIsNoError) {
  EXPECT_TRUE(ParseRunOptions({"--help"}, kExe).help);
  EXPECT_TRUE(ParseRunOptions({"-h"}, kExe).help);
}

TEST(ReadScriptFileTest, ReadsBytesUnchangedAndNamesUnreadableFiles) {
  testing::TempFolder folder;
  const std::string bytes = "SELECT *\r\nFROM t # \xE9t\xE9\n";
  folder.Write("q.sql", bytes);
  EXPECT_EQ(ReadScriptFile(folder.Path() + "q.sql"), bytes);

  for (const std::string& path : {folder.Path() + "missing.sql", folder.Path()}) {
    try {
      ReadScriptFile(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot read script file " + path),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace qv::app
