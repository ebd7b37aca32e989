// Every file operation of every changing statement made to fail in turn:
// whatever fails, the table file holds the state before the statement or,
// when the statement reported success, the state after it; no scratch file
// is left; and the one-step undo brings back the state before.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/file_system.h"

namespace qv {
namespace {

struct Statement {
  std::string sql;
  std::string table;  // the table file the statement changes
};

const std::vector<Statement> kStatements = {
    {"INSERT INTO people (name, age) VALUES ('Di', 25)", "people.xml"},
    {"INSERT INTO people VALUES (7, 'Ed', 50)", "people.xml"},
    {"DELETE FROM people WHERE age < 20", "people.xml"},
    {"UPDATE people SET name = 'Zoe' WHERE id = 2", "people.xml"},
    {"CREATE TABLE pets (id INT AUTO_INCREMENT, name TEXT)", "pets.xml"},
    {"DROP TABLE people", "people.xml"},
};

const std::string kOlderBackup = "older backup\r\n";

int Records(const std::optional<std::string>& table) {
  if (!table) return 0;
  int count = 0;
  for (size_t at = table->find("<record>"); at != std::string::npos;
       at = table->find("<record>", at + 1))
    ++count;
  return count;
}

struct Figures {
  int points = 0;
  int sticky_points = 0;
  int succeeded = 0;
  int failed = 0;
  int undone = 0;
  int scratch_left_sticky = 0;
  int records_lost = 0;
};

class FaultInjectionTest : public testing::EngineTest {
 protected:
  struct Outcome {
    bool success = false;
    std::string backup_file;
  };

  void SetUp() override {
    EngineTest::SetUp();
    Reset();
  }
  void Reset() {
    for (const std::string& name : db_.Entries())
      std::filesystem::remove(db_.Path() + name);
    db_.Write("people.xml", testing::PeopleTable());
    db_.Write("people.xml.bak", kOlderBackup);
  }
  std::optional<std::string> File(const std::string& name) const {
    if (!db_.Exists(name)) return std::nullopt;
    return db_.Read(name);
  }
  // Runs one statement as a run does; an error that escapes the script
  // (a folder that cannot be listed) is a failure like any other.
  Outcome RunStatement(const std::string& sql) {
    Outcome outcome;
    try {
      auto grid = Run(sql);
      outcome.success = log_.LastError.empty();
      outcome.backup_file = grid->BackupFile;
    } catch (const std::exception&) {
      outcome.success = false;
    }
    return outcome;
  }
  // The dataset's undo: the backup put back in place of the table file.
  void Undo(const std::string& table, const std::string& backup) {
    if (!FileExists(db_.Path() + backup)) return;
    DeleteFile(db_.Path() + table);
    RenameFile(db_.Path() + backup, db_.Path() + table);
  }
  std::vector<std::string> ScratchFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : db_.Entries())
      if (name != "people.xml" && name != "people.xml.bak" && name != "pets.xml")
        found.push_back(name);
    return found;
  }

  // Fails operation `k` (and, `sticky`, every later one) of `s`, then
  // checks the folder against the states before and after.
  void Sweep(const Statement& s, int64_t k, bool sticky,
             const std::optional<std::string>& before,
             const std::optional<std::string>& after, Figures& figures) {
    Reset();
    Outcome outcome;
    {
      fault::Scope scope;
      fault::FailAt(k, sticky);
      outcome = RunStatement(s.sql);
      fault::Stop();
      EXPECT_GE(fault::Failed(), 1);
    }
    const std::string where = s.sql + " with operation " + std::to_string(k) + " (" +
                              fault::OpName(fault::FirstFailed()) + ")" +
                              (sticky ? " and all later ones" : "") + " failing";
    const std::optional<std::string> expected = outcome.success ? after : before;
    const std::optional<std::string> state = File(s.table);
    EXPECT_EQ(state, expected) << where;
    figures.records_lost += std::max(0, Records(expected) - Records(state));
    // The backup is the older one or the table as it was, never a part.
    const std::optional<std::string> backup = File("people.xml.bak");
    EXPECT_TRUE(backup == kOlderBackup || backup == testing::PeopleTable()) << where;
    if (sticky)
      figures.scratch_left_sticky += static_cast<int>(ScratchFiles().size());
    else
      EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << where;
    (outcome.success ? figures.succeeded : figures.failed)++;
    if (!outcome.backup_file.empty()) {
      Undo(s.table, outcome.backup_file);
      ++figures.undone;
      EXPECT_EQ(File(s.table), before) << where << ", after the undo";
      figures.records_lost += std::max(0, Records(before) - Records(File(s.table)));
    }
  }
};

TEST_F(FaultInjectionTest, NoFailureOfAnyFileOperationLosesARecord) {
  Figures figures;
  for (const Statement& s : kStatements) {
    Reset();
    const std::optional<std::string> before = File(s.table);
    int64_t operations = 0;
    {
      fault::Scope scope;
      fault::StartCounting();
      Outcome clean = RunStatement(s.sql);
      fault::Stop();
      operations = fault::Count();
      ASSERT_TRUE(clean.success) << s.sql << ": " << log_.LastError;
    }
    const std::optional<std::string> after = File(s.table);
    ASSERT_NE(after, before) << s.sql;
    ASSERT_GT(operations, 0) << s.sql;
    for (int64_t k = 1; k <= operations; ++k) {
      Sweep(s, k, false, before, after, figures);
      ++figures.points;
      Sweep(s, k, true, before, after, figures);
      ++figures.sticky_points;
    }
  }
  EXPECT_EQ(figures.records_lost, 0);
  std::printf(
      "fault injection: %zu statements, %d fault points tried (and %d with every later "
      "call failing too), %d reported success, %d reported failure, %d undone, "
      "%d scratch files left by disks gone bad, records lost: %d\n",
      kStatements.size(), figures.points, figures.sticky_points, figures.succeeded,
      figures.failed, figures.undone, figures.scratch_left_sticky, figures.records_lost);
}

}  // namespace
}  // namespace qv
