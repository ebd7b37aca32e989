// Every state a power cut may leave along one change (power_cut.h) reads
// as the table before it or after, with a backup Undo can put back: for
// each statement that changes a table, a run of INSERTs, an import into an
// existing and a new table, and Undo. Each change is recorded on a small
// table that a change before has already backed up, so the old backup, the
// old table and the new table all differ.
#include "durability/power_cut.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/quorvane.h"
#include "engine/append_clone.h"
#include "engine/engine_fixture.h"
#include "engine/exec_import.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "platform/text_file.h"
#include "support/import_rows.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using Rows = testing::ImportRowList;

// The checker itself, on a change written by hand: a new table moved over
// the old one is sound only once its bytes are synced before the rename.
TEST(PowerCutCheck, FindsATableRenamedBeforeItsBytesAreOnDisk) {
  testing::TempFolder db;
  const std::string scratch = db.Path() + ".t.xml.000000.tmp",
                    table = db.Path() + "t.xml";
  const testing::FolderFiles before = {{"t.xml", "old"}, {"t.xml.bak", "older"}};
  const testing::FolderFiles after = {{"t.xml", "new"}, {"t.xml.bak", "old"}};
  auto event = [](fault::Event::Kind kind, std::string path, std::string to = "") {
    fault::Event e;
    e.kind = kind;
    e.fd = 5;
    e.path = std::move(path);
    e.to = std::move(to);
    return e;
  };
  std::vector<fault::Event> events;
  events.push_back(
      event(fault::Event::kLink, table, db.Path() + ".t.xml.bak.000000.tmp"));
  events.push_back(
      event(fault::Event::kRename, db.Path() + ".t.xml.bak.000000.tmp", table + ".bak"));
  events.push_back(event(fault::Event::kOpen, scratch));
  events.back().flags = O_WRONLY | O_CREAT | O_EXCL;
  events.push_back(event(fault::Event::kWrite, scratch));
  events.back().bytes = "new";
  const size_t written = events.size();
  events.push_back(event(fault::Event::kRename, scratch, table));

  const testing::PowerCutReport unsynced =
      testing::CheckPowerCuts(db.Path(), before, events, after, "t.xml");
  ASSERT_FALSE(unsynced.failures.empty());
  EXPECT_NE(unsynced.failures.front().find("files as synced, folder as it stands: t.xml "
                                           "0 other bytes"),
            std::string::npos)
      << unsynced.failures.front();

  events.insert(
      events.begin() + static_cast<long>(written),
      {event(fault::Event::kSyncBegin, scratch), event(fault::Event::kSyncEnd, "")});
  events[written].sync = events[written + 1].sync = 1;
  const testing::PowerCutReport synced =
      testing::CheckPowerCuts(db.Path(), before, events, after, "t.xml");
  EXPECT_TRUE(synced.failures.empty()) << synced.failures.front();
  EXPECT_EQ(synced.states, 4 * 8);
}

class PowerCut : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Execute(
        "CREATE TABLE people (id INT AUTO_INCREMENT, name VARCHAR(40), age INT);"
        "INSERT INTO people (name, age) VALUES ('Ann', 40);");
    Execute("INSERT INTO people (name, age) VALUES ('Bo', 7)");
    ASSERT_TRUE(db_.Exists("people.xml.bak"));
  }
  void Execute(const std::string& script) {
    Run(script);
    EXPECT_EQ(log_.LastError, "") << script;
  }

  // Records `change` and checks every state a power cut along it may leave;
  // gives the states that fail.
  std::vector<std::string> Check(const std::function<void()>& change,
                                 const std::string& table_file, const std::string& what,
                                 bool expect_sound = true) {
    const testing::FolderFiles before = testing::FilesOf(db_.Path());
    fault::StartRecording();
    change();
    const std::vector<fault::Event> events = fault::StopRecording();
    const testing::FolderFiles after = testing::FilesOf(db_.Path());
    EXPECT_NE(before.count(table_file) ? before.at(table_file) : "",
              after.count(table_file) ? after.at(table_file) : "")
        << what << ": the change changed nothing";
    const testing::PowerCutReport report =
        testing::CheckPowerCuts(db_.Path(), before, events, after, table_file);
    std::string shown;
    for (size_t i = 0; i < report.failures.size() && i < 8; ++i)
      shown += "\n  " + report.failures[i];
    if (expect_sound) {
      EXPECT_TRUE(report.failures.empty())
          << what << ": " << report.failures.size() << " of " << report.states
          << " states fail:" << shown;
    }
    return report.failures;
  }
};

TEST_F(PowerCut, EachStatementLeavesTheOldOrTheNewTable) {
  struct Case {
    const char* sql;
    const char* table_file;
  };
  const Case cases[] = {
      {"INSERT INTO people (name, age) VALUES ('Cy', 30)", "people.xml"},
      {"UPDATE people SET age = 41 WHERE name = 'Ann'", "people.xml"},
      {"DELETE FROM people WHERE name = 'Bo'", "people.xml"},
      {"INSERT INTO people (name, age) VALUES ('Di', 1);"
       "INSERT INTO people (name, age) VALUES ('Ed', 2);"
       "INSERT INTO people (name, age) VALUES ('Fay', 3)",
       "people.xml"},
      {"CREATE TABLE pets (id INT AUTO_INCREMENT, name VARCHAR(20))", "pets.xml"},
      {"DROP TABLE people", "people.xml"},
  };
  for (const Case& c : cases) Check([&] { Execute(c.sql); }, c.table_file, c.sql);
}

// INSERT, a run of INSERTs and an import made by copying the table in the
// kernel and patching it (on any file system, as where extents are
// shared), also when the header grows (lastid 9 to 10).
TEST_F(PowerCut, AnAdditionMadeByCopyingLeavesTheOldOrTheNewTable) {
  SetAppendCloning(AppendCloning::kAlways);
  const uint64_t cloned = TablesCloned();
  Check([&] { Execute("INSERT INTO people (name, age) VALUES ('Cy', 30)"); },
        "people.xml", "INSERT by copying");
  Check(
      [&] {
        Execute(
            "INSERT INTO people (name, age) VALUES ('Di', 1);"
            "INSERT INTO people (name, age) VALUES ('Ed', 2)");
      },
      "people.xml", "a run of INSERTs by copying");
  for (int i = 0; i < 5; ++i) Execute("INSERT INTO people (name, age) VALUES ('F', 3)");
  ASSERT_NE(db_.Read("people.xml").find("lastid=\"9\""), std::string::npos);
  Check([&] { Execute("INSERT INTO people (name, age) VALUES ('G', 4)"); }, "people.xml",
        "INSERT by copying, the header growing");
  Check(
      [&] {
        TableImport import(db_.Path(), "people");
        import.MapColumns({"name", "age"});
        Rows rows({{"Gus", "5"}, {"Hal", "6"}});
        EXPECT_EQ(import.Add(rows).records, 2);
      },
      "people.xml", "import by copying");
  SetAppendCloning(AppendCloning::kWhereItPays);
  EXPECT_GE(TablesCloned(), cloned + 5);
}

// A table longer than the writer's buffer is written from a thread of its
// own, with flushes from another; what they record goes in where they
// make it.
TEST_F(PowerCut, ATableWrittenBehindLeavesTheOldOrTheNewTable) {
  testing::TableFileBuilder big(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="20000">)");
  big.Reserve(20'000 * 80);
  for (int i = 1; i <= 20'000; ++i)
    big.Add({std::to_string(i), "name" + std::to_string(i), std::to_string(i % 90)});
  db_.Write("big.xml", big.Text());
  db_.Write(
      "big.xml.bak",
      testing::TableFileBuilder(
          R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="0">)")
          .Text());
  const size_t interval = FlushInterval();
  SetFlushInterval(1 << 18);
  Check([&] { Execute("UPDATE big SET age = 99 WHERE age < 45"); }, "big.xml",
        "UPDATE big");
  SetFlushInterval(interval);
}

TEST_F(PowerCut, AnImportLeavesTheOldOrTheNewTable) {
  // Read twice (checked, then written), and read once after a count.
  for (const auto reading : {Rows::kTwice, Rows::kCounted}) {
    Check(
        [&] {
          TableImport import(db_.Path(), "people");
          ASSERT_TRUE(import.Exists());
          import.MapColumns({"name", "age"});
          Rows rows({{"Gus", "5"}, {"Hal", "6"}}, reading);
          EXPECT_EQ(import.Add(rows).records, 2);
        },
        "people.xml",
        reading == Rows::kTwice ? "import into people" : "import read once");
  }
  // A new table is moved into place before its empty backup, with a move
  // that refuses a table another program made meanwhile, so a cut between
  // the two renames leaves the whole new table without a backup. No record
  // is lost, and Undo is offered only once both moves are made, within the
  // run; the order is kept. Every other state is the old or the new folder.
  const std::vector<std::string> failures = Check(
      [&] {
        TableImport import(db_.Path(), "towns");
        ASSERT_FALSE(import.Exists());
        import.DefineTable({"id", "name"}, {"autoinc", "string"});
        import.MapColumns({"name"});
        Rows rows({{"Oslo"}, {"Rome"}});
        EXPECT_EQ(import.Add(rows).records, 2);
      },
      "towns.xml", "import into a new table", false);
  EXPECT_FALSE(failures.empty());
  for (const std::string& failure : failures)
    EXPECT_NE(failure.find("towns.xml as after, towns.xml.bak missing"),
              std::string::npos)
        << failure;
}

TEST_F(PowerCut, UndoLeavesTheChangedOrTheRestoredTable) {
  testing::TempFolder home;
  auto ds = std::make_unique<TQuorvane>(nullptr, home.Path());
  ds->DataBase = db_.Path();
  ds->Sql = "UPDATE people SET name = 'Zoe' WHERE name = 'Bo'";
  ds->Open();
  ASSERT_TRUE(ds->UpdateUndo());
  Check([&] { EXPECT_EQ(ds->Undo(), ""); }, "people.xml", "Undo");
}

}  // namespace
}  // namespace qv
