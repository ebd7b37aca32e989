/*
 * Checks the log kept in memory and the file it opens in a folder. Lines are listed newest first,
 * so Get(0) is the last one added and a test that logs several lines reads them back in reverse.
 * LogError writes an optional cause line before its error and remembers the error, while
 * SetStatement and StartRun set which statement the next cause line names. CreateLog also makes
 * its log the one that CurrentLog returns, until the caller releases it.
 */
#include "engine/log_file.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/engine_fixture.h"
#include "platform/errors.h"

namespace qv {
namespace {

// The text of a log line after its time stamp.
std::string TextOf(const std::string& line) {
  // Only the length of a fresh stamp counts, not its time: stamps are equally long, so 12/22/26
  // 03:49:12 gives 17, and the text starts at 18, after the blank.
  return line.substr(LogTimeStamp().size() + 1);
}

TEST(LogFile, KeepsTheNewestLinesFirstUpToCapacity) {
  TLogFile log;
  log.Capacity = 10;
  for (int i = 1; i <= 11; ++i) log.Add("line " + std::to_string(i));
  ASSERT_EQ(log.Count(), 10);
  EXPECT_EQ(TextOf(log.Get(0)), "line 11");
  EXPECT_EQ(TextOf(log.Get(9)), "line 2");
}

TEST(LogFile, LogErrorSetsLastErrorAndPlainAddLeavesIt) {
  TLogFile log;
  log.LogError("Error: Table not exists");
  EXPECT_EQ(log.LastError, "Error: Table not exists");
  log.Add("Command finished succesfully");
  EXPECT_EQ(log.LastError, "Error: Table not exists");
  ASSERT_EQ(log.Count(), 2);
  EXPECT_EQ(TextOf(log.Get(1)), "Error: Table not exists");
}

TEST(LogFile, ACauseLineLiesJustBelowItsErrorAndIsNotRepeated) {
  TLogFile log;
  log.SetStatement(2, "SELECT nme FROM people");
  log.LogError("Error: in SELECT clause", "people has no field \"nme\"");
  // The same fault met again by a later step: its error, no second cause.
  log.LogError("Error: Unknown word in SQL expression", "people has no field \"nme\"");
  log.SetStatement(3, "");
  log.LogError("Error: Finding table", "the statement is empty");
  // An empty cause adds no cause line, so the four calls make 2 + 1 + 2 + 1 = 6 lines.
  log.LogError("Error: Finding table", "");
  ASSERT_EQ(log.Count(), 6);
  EXPECT_EQ(TextOf(log.Get(5)),
            "Cause: statement 2 (SELECT nme FROM people): people has no field \"nme\"");
  EXPECT_EQ(TextOf(log.Get(4)), "Error: in SELECT clause");
  EXPECT_EQ(TextOf(log.Get(3)), "Error: Unknown word in SQL expression");
  EXPECT_EQ(TextOf(log.Get(2)), "Cause: statement 3: the statement is empty");
  EXPECT_EQ(TextOf(log.Get(1)), "Error: Finding table");
  EXPECT_EQ(TextOf(log.Get(0)), "Error: Finding table");
  EXPECT_EQ(log.LastError, "Error: Finding table");
  EXPECT_EQ(
      log.RunCauses(),
      (std::vector<std::string>{
          "Cause: statement 2 (SELECT nme FROM people): people has no field \"nme\"",
          "Cause: statement 3: the statement is empty"}));

  // A new run forgets the causes and the statement, not the lines.
  log.StartRun();
  // The same cause text as for statement 3, yet it is written again, which takes the count from 6
  // to 8.
  log.LogError("Error: Finding table", "the statement is empty");
  EXPECT_EQ(TextOf(log.Get(1)), "Cause: the statement is empty");
  EXPECT_EQ(log.RunCauses(), std::vector<std::string>{"Cause: the statement is empty"});
  EXPECT_EQ(log.Count(), 8);
}

TEST(LogFile, LinesAreTheLocalDateATimeWithSecondsAndTheText) {
  // The program's locale is the C locale here: short date and time with
  // seconds read 12/22/26 03:49:12.
  TLogFile log;
  log.Add("Command finished succesfully");
  EXPECT_TRUE(std::regex_match(
      log.Get(0),
      std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d Command finished succesfully)")))
      << log.Get(0);
}

TEST(LogFile, SetPathAppendsOneSlashOnlyWhenMissing) {
  TLogFile log;
  log.SetPath("/tmp/x");
  EXPECT_EQ(log.Path, "/tmp/x/");
  log.SetPath("/tmp/x/");
  EXPECT_EQ(log.Path, "/tmp/x/");
}

TEST(LogFile, CreateLogEmptiesTheFileAndBecomesActive) {
  testing::TempFolder dir;
  dir.Write("quorvane.log", "old contents\r\n");
  {
    auto log = CreateLog(dir.Path());
    EXPECT_EQ(ActiveLog, log.get());
    EXPECT_EQ(&CurrentLog(), log.get());
    EXPECT_EQ(log->Capacity, 10);
    EXPECT_TRUE(dir.Exists("quorvane.log"));
    EXPECT_EQ(dir.Read("quorvane.log"), "");
  }
  EXPECT_EQ(ActiveLog, nullptr);  // a released log is no longer active
  EXPECT_THROW(CreateLog(dir.Path() + "missing/"), InOutError);
}

TEST(LogFile, ALogFileThatCannotBeCreatedCanLeaveTheLogInMemory) {
  testing::TempFolder dir;
  // Starts filled, so that the check below proves that a successful CreateLog clears it.
  std::string problem = "left over";
  {
    auto log = CreateLog(dir.Path(), problem);
    EXPECT_EQ(problem, "");
  }
  const std::string folder = dir.Path() + "missing/";
  // With a second argument the failure is reported there instead of thrown, and the log still
  // becomes active.
  auto log = CreateLog(folder, problem);
  EXPECT_EQ(problem, "cannot create the log file " + folder +
                         "quorvane.log: No such file or directory");
  EXPECT_EQ(ActiveLog, log.get());
  log->LogError("Error: x", "why");
  EXPECT_EQ(log->LastError, "Error: x");
  EXPECT_EQ(log->Count(), 2);
}

}  // namespace
}  // namespace qv
