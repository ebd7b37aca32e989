// The fault sweep of fault_sweep.h run as the window runs statements:
// through the dataset component, whose open runs the script and whose
// Undo puts the backup back, after a change of people whose undo it
// offers. A run reports success when it leaves no
// error and a result to show; a run cut short by a failed folder listing
// leaves neither an error nor a result, and counts as a failure.
#include "engine/fault_sweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataset/quorvane.h"

namespace qv {
namespace {

TEST(DatasetFaultInjection, NoFailureOfAnyFileOperationLosesARecord) {
  testing::TempFolder db, home;
  std::unique_ptr<TQuorvane> ds;
  // A fresh component for each run, so that no undo state of an earlier
  // run is offered again.
  auto prepare = [&] {
    ds.reset();
    ds = std::make_unique<TQuorvane>(nullptr, home.Path());
  };
  auto run = [&](const std::string& sql) {
    ds->DataBase = db.Path();
    ds->Sql = sql;
    ds->Open();
    testing::SweepOutcome outcome;
    outcome.success = ds->LastError().empty() && ds->FieldCount() > 0;
    outcome.undo_offered = ds->UpdateUndo();
    const TStrGrid* grid = ds->ResultGrid();
    outcome.undo_is_earlier = outcome.undo_offered && (!grid || grid->BackupFile.empty());
    if (grid)
      outcome.statements_ok = testing::MessagesSucceeded(
          *grid, 0, static_cast<int>(testing::ScriptStatements(sql).size()));
    return outcome;
  };
  // Each run follows a change of people made before it, whose undo the
  // component offers: a run that fails must leave it to be undone.
  auto after_reset = [&] { ds->SetUndoState(db.Path(), "people.xml", "people.xml.bak"); };
  auto undo = [&] {
    if (ds && ds->UpdateUndo()) ds->Undo();
  };
  testing::FaultSweep sweep(db, run, undo, prepare, after_reset);
  testing::SweepFigures figures;
  for (const auto& s : testing::SweepStatements()) sweep.Statement(s, figures);
  ds.reset();
  EXPECT_EQ(figures.records_lost, 0);
  figures.Print("dataset");
}

}  // namespace
}  // namespace qv
