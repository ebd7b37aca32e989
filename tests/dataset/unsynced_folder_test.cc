// A change, or an Undo, is made once its last rename is. When the folder
// then fails to reach the disk, the change stands and is reported as made,
// and the user is told that a power failure may still take it back.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "platform/fault_injection.h"

namespace qv::testing {
namespace {

class UnsyncedFolderTest : public QuorvaneTest {
 protected:
  struct Seen {
    std::string error, table, notes;
  };
  Seen RunFrom(const std::string& table, const std::string& sql) {
    // A failed rename may leave the two names on one file: each is made anew.
    for (const char* name : {"people.xml", "people.xml.bak", "pets.xml"})
      std::filesystem::remove(db_.Path() + name);
    db_.Write("people.xml", table);
    db_.Write("people.xml.bak", "older backup\r\n");
    Run(sql);
    Seen seen{ds_->LastError(), db_.Read("people.xml"), ""};
    for (const Note& note : ds_->Notes()) seen.notes += note.text + "\n";
    return seen;
  }
};

TEST_F(UnsyncedFolderTest, AChangeMadeIsReportedAsMadeWithANote) {
  const std::string table = PeopleTable();
  for (const char* sql :
       {"INSERT INTO people (name, age) VALUES ('Di', 5)",
        "UPDATE people SET age = 1 WHERE age > 20", "DELETE FROM people WHERE age > 20",
        "INSERT INTO people (name) VALUES ('a'); INSERT INTO people (name) "
        "VALUES ('b')",
        "DROP TABLE people", "CREATE TABLE pets (id INT)"}) {
    SCOPED_TRACE(sql);
    const Seen clean = RunFrom(table, sql);
    ASSERT_EQ(clean.error, "");
    ASSERT_EQ(clean.notes, "");
    // Each operation of the run fails in turn; where the one that fails is
    // the folder's sync after the change was made, the change stands.
    fault::StartCounting();
    RunFrom(table, sql);
    fault::Stop();
    const int64_t operations = fault::Count();
    int unsynced = 0;
    for (int64_t k = 1; k <= operations; ++k) {
      fault::Scope scope;
      fault::FailAt(k, false, EIO);
      const Seen seen = RunFrom(table, sql);
      fault::Stop();
      if (fault::Failed() == 0 || fault::FirstFailed() != fault::Op::kSync ||
          seen.error != "" || seen.table != clean.table)
        continue;
      if (seen.notes.empty()) continue;  // a sync of a file before its rename
      ++unsynced;
      EXPECT_NE(seen.notes.find("but its folder could not be put on disk (Input/output "
                                "error): a power failure may still take the change back"),
                std::string::npos)
          << seen.notes;
    }
    EXPECT_GE(unsynced, 1);
  }
}

TEST_F(UnsyncedFolderTest, AnUndoPutBackIsReportedWithAWarning) {
  const std::string table = PeopleTable();
  fault::StartCounting();
  RunFrom(table, "DELETE FROM people WHERE age > 20");
  ds_->UpdateUndo();
  fault::StartCounting();
  ds_->Undo();
  fault::Stop();
  const int64_t operations = fault::Count();
  EXPECT_EQ(db_.Read("people.xml"), table);
  EXPECT_EQ(ds_->UndoWarning(), "");
  int warned = 0;
  for (int64_t k = 1; k <= operations; ++k) {
    fault::Scope scope;
    RunFrom(table, "DELETE FROM people WHERE age > 20");
    ASSERT_TRUE(ds_->UpdateUndo());
    fault::FailAt(k, false, EIO);
    const std::string refused = ds_->Undo();
    fault::Stop();
    if (fault::FirstFailed() != fault::Op::kSync || !refused.empty()) continue;
    if (db_.Read("people.xml") != table) continue;
    ++warned;
    EXPECT_EQ(ds_->UndoWarning(),
              "Undo put back people.xml, but its folder could not be put on disk "
              "(Input/output error): a power failure may still take the undo back.");
  }
  EXPECT_EQ(warned, 1);
}

}  // namespace
}  // namespace qv::testing
