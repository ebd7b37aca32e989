// Every file operation of an import into an existing table made to fail in
// turn, as the changing statements are (see fault_sweep.h for what is
// checked): rows read twice (checked, then written) and read once after a
// count, into a small table and into one long enough to be written from a
// thread of its own and flushed on the way, and by copying the table in
// the kernel. The undo puts the backup back in place of the table.
#include <exception>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/exec_import.h"
#include "engine/fault_sweep.h"
#include "platform/file_system.h"
#include "support/import_rows.h"

namespace qv {
namespace {

using Rows = testing::ImportRowList;

class ImportFaultsTest : public testing::EngineTest {};

TEST_F(ImportFaultsTest, NoFailureOfAnyFileOperationLosesARecord) {
  // Each sweep statement names how its rows are read.
  const std::vector<testing::SweepStatement> imports = {
      {"twice", "people.xml"},
      {"once", "people.xml"},
      {"twice", "people.xml", true},
      {"once", "people.xml", true},
      {"once", "people.xml", false, false, false, true},
  };
  bool backed_up = false;
  auto run = [&](const std::string& reading) {
    testing::SweepOutcome outcome;
    backed_up = false;
    try {
      TableImport import(db_.Path(), "people");
      import.MapColumns({"name", "age"});
      Rows rows({{"Gus", "5"}, {"Hal", "6"}, {"Ida", "7"}},
                reading == "once" ? Rows::kCounted : Rows::kTwice);
      outcome.success = import.Add(rows).records == 3;
      backed_up = outcome.success;
      outcome.undo_offered = backed_up;
    } catch (const std::exception&) {
      // Refused or failed: the table is as it was.
    }
    return outcome;
  };
  auto undo = [&] {
    if (!backed_up) return;
    if (FileExists(db_.Path() + "people.xml.bak"))
      RenameFile(db_.Path() + "people.xml.bak", db_.Path() + "people.xml");
    backed_up = false;
  };
  testing::FaultSweep sweep(db_, run, undo);
  testing::SweepFigures figures;
  for (const testing::SweepStatement& s : imports) sweep.Statement(s, figures);
  EXPECT_EQ(figures.records_lost, 0);
  EXPECT_GT(figures.failed, 0);
}

}  // namespace
}  // namespace qv
