// Every file operation of every changing statement, run by a script grid,
// made to fail in turn (see fault_sweep.h for what is checked). The undo
// is the one-step undo of a run: the backup the grid names put back in
// place of the table file.
#include <exception>
#include <string>

#include "engine/engine_fixture.h"
#include "engine/fault_sweep.h"
#include "platform/file_system.h"

namespace qv {
namespace {

class FaultInjectionTest : public testing::EngineTest {};

TEST_F(FaultInjectionTest, NoFailureOfAnyFileOperationLosesARecord) {
  std::string table, backup;
  auto run = [&](const std::string& sql) {
    testing::SweepOutcome outcome;
    try {
      auto grid = Run(sql);
      outcome.success = log_.LastError.empty();
      outcome.statements_ok = testing::MessagesSucceeded(
          *grid, 1, static_cast<int>(testing::ScriptStatements(sql).size()));
      table = grid->TableFile;
      backup = grid->BackupFile;
      outcome.undo_offered = !backup.empty();
    } catch (const std::exception&) {
      // A folder that cannot be listed ends the script: a failure too.
    }
    return outcome;
  };
  auto undo = [&] {
    if (backup.empty()) return;
    if (FileExists(db_.Path() + backup))
      RenameFile(db_.Path() + backup, db_.Path() + table);
    backup.clear();
  };
  testing::FaultSweep sweep(db_, run, undo);
  testing::SweepFigures figures;
  for (const auto& s : testing::SweepStatements()) sweep.Statement(s, figures);
  EXPECT_EQ(figures.records_lost, 0);
  figures.Print("engine");
}

}  // namespace
}  // namespace qv
