// Full SQL in the runner and the shell: --full runs the script as a
// read-only SQLite read and prints it in every format (typed in json),
// errors as cause lines naming their place, the same exit statuses; the
// shell's .full switches dialects and its prompt says which one is on.
#include "app/cli/full_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/shell.h"
#include "support/table_file.h"
#include "support/temp_folder.h"
#include "support/typed_lines.h"

namespace qv::app {
namespace {

// The two streams are kept apart so that a test can require silence on one while checking the
// other.
struct Printed {
  int status;
  std::string out;
  std::string err;
};

class FullRunTest : public ::testing::Test {
 protected:
  FullRunTest() {
    // The second record carries the awkward values: a name with a byte above 127, an empty
    // integer, and text in a float column.
    db_.Write(
        "people.xml",
        testing::TableText(
            R"(<table fields="id,name,age,height" types="autoinc,string,integer,float">)",
            {{"0", "Ann", "42", "1.5"}, {"1", "Zo\xEB", "", "x"}}));
  }
  Printed Run(OutputFormat format, const std::string& script, bool utf8 = true,
              bool stats = false) {
    RunOptions options;
    options.database = db_.Path();
    options.format = format;
    options.full = true;
    options.stats = stats;
    std::ostringstream out, err;
    Session session(options, TerminalText{utf8}, out, err);
    // Start opens the session on the database folder before the script is run.
    session.Start(db_.Path());
    const int status = session.Run(script);
    return {status, out.str(), err.str()};
  }
  testing::TempFolder db_;
};

TEST_F(FullRunTest, EveryFormatPrintsTheResult) {
  struct Case {
    OutputFormat format;
    std::string out;
  };
  // The column twice is computed, so no field of the table declares its type. Ann gives 42 * 2 =
  // 84; the empty age of the second record counts as null, and null * 2 stays null.
  const std::string script = "SELECT name, age, height, age * 2 AS twice FROM people";
  const Case cases[] = {
      {OutputFormat::kTable,
       "name  age  height  twice\n----  ---  ------  -----\nAnn   42   1.5     84\n"
       "Zo\xC3\xAB        x       \n(2 rows)\n"},
      {OutputFormat::kCsv, "name,age,height,twice\nAnn,42,1.5,84\nZo\xC3\xAB,,x,\n"},
      // Numbers are numbers, null is null, text stays a string.
      {OutputFormat::kJson,
       "[\n  {\"name\": \"Ann\", \"age\": 42, \"height\": 1.5, \"twice\": 84},\n"
       "  {\"name\": \"Zo\xC3\xAB\", \"age\": null, \"height\": \"x\", \"twice\": "
       "null}\n]\n"},
  };
  for (const Case& c : cases) {
    const Printed printed = Run(c.format, script);
    EXPECT_EQ(printed.status, kExitOk);
    EXPECT_EQ(printed.out, c.out);
    EXPECT_EQ(printed.err, "");
  }
}

TEST_F(FullRunTest, AFailedRunPrintsItsCauseAndNoRecordsInCsvAndJson) {
  // Table format is left out here because it does print a failed run, as a one-cell grid; the
  // UPDATE case below shows that.
  for (const OutputFormat format : {OutputFormat::kCsv, OutputFormat::kJson}) {
    const Printed printed = Run(format, "SELECT 1;\nSELECT nme FROM people");
    EXPECT_EQ(printed.status, kExitRunError);
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(
        printed.err,
        "Cause: statement 2 (SELECT nme FROM people): full SQL: no such column: nme "
        "(at line 2, column 8: \"nme FROM people\")\n"
        "Error: no such column: nme\n");
  }
  const Printed refused =
      Run(OutputFormat::kTable, "UPDATE people SET age = 1", true, true);
  EXPECT_EQ(refused.status, kExitRunError);
  EXPECT_EQ(refused.out,
            "Result\n--------------------------\nError: Full SQL only reads\n(1 row)\n");
  // Searched for rather than compared whole, because with stats on the line goes on after these
  // counts.
  EXPECT_NE(refused.err.find("changes go through the Quorvane dialect\n"
                             "Error: Full SQL only reads\n0 records, 0 added"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(db_.Read("people.xml").find("<field>1</field>\r\n\t</record>"),
            std::string::npos);
}

TEST_F(FullRunTest, TheShellSwitchesDialectsAndItsPromptSaysWhichIsOn) {
  RunOptions options;
  options.database = db_.Path();
  options.format = OutputFormat::kCsv;
  std::ostringstream out, err;
  Session session(options, TerminalText{false}, out, err);
  session.Start(db_.Path());
  // Five lines are typed but six prompts are expected: the last one is shown before the shell
  // meets the end of the input.
  TypedLines typed({".full on", "SELECT COUNT(*) AS n FROM people WHERE age >= 0;",
                    ".full off", "SELECT name FROM people WHERE age > 40;",
                    ".full maybe"});
  // The wrong argument of the last command costs a usage line only; the shell still ends with the
  // success status.
  EXPECT_EQ(RunShell(session, typed), kExitOk);
  const std::string dialect = "quorvane " + db_.Path() + "> ";
  const std::string full = "quorvane full SQL " + db_.Path() + "> ";
  // Each prompt shows the dialect in force before its line is read, so the change made by .full on
  // first appears in the second prompt. The refused .full maybe leaves the dialect as it was.
  EXPECT_EQ(typed.prompts,
            (std::vector<std::string>{dialect, full, full, dialect, dialect, dialect}));
  // The count is 1 although the table has two records: the empty age is null in full SQL, and null
  // >= 0 does not select a record.
  EXPECT_EQ(out.str(), "n\n1\nname\nAnn\n");
  EXPECT_EQ(err.str(), "usage: .full on|off\n\n");
}

}  // namespace
}  // namespace qv::app
