// DELETE and UPDATE: records left out or changed in place, every other line
// copied, the old table kept as the backup, and failures that leave the
// table exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv {
namespace {

using testing::Crlf;
using testing::Items;
using testing::kProlog;
using testing::PeopleTable;
using testing::TableText;
using Records = std::vector<std::vector<std::string>>;

const std::string kPeopleHeader =
    R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)";

std::vector<std::string> MessageGrid(const std::string& message) {
  return {"Result", message, ""};
}

class ExecChangeTest : public testing::EngineTest {
 protected:
  // Runs `sql` on `table` as people.xml; checks the message and that the
  // old table stands in the backup, which the grid names.
  void RunOn(const std::string& table, const std::string& sql,
             const std::string& message) {
    db_.Write("people.xml", table);
    auto grid = Run(sql);
    EXPECT_EQ(Items(*grid), MessageGrid(message)) << sql;
    EXPECT_EQ(grid->BackupFile, "people.xml.bak") << sql;
    EXPECT_EQ(db_.Read("people.xml.bak"), table) << sql;
  }
};

TEST_F(ExecChangeTest, ChangesTheQualifyingBlocks) {
  struct Case {
    std::string sql;
    Records after;
  };
  const Records people = {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}};
  const std::vector<Case> cases = {
      {"DELETE FROM people WHERE age < 20", {{"0", "Ann", "42"}, {"2", "Cy", "30"}}},
      {"DELETE FROM people", {}},
      {"UPDATE people SET name = 'Ann Lee' WHERE id = 0",
       {{"0", "Ann Lee", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}}},
      {R"(UPDATE people SET name = "Ann Lee" WHERE id = 0)",
       {{"0", "Ann Lee", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}}},
      {"UPDATE people SET age = 18",
       {{"0", "Ann", "18"}, {"1", "bob", "18"}, {"2", "Cy", "18"}}},
      {"DELETE FROM people WHERE name = 'nobody'", people},
      {"UPDATE people SET age = 18 WHERE id = 5", people},
      // The tokenizer cuts -5 into "-" and "5"; the value is the lone "-".
      {"UPDATE people SET name = -5 WHERE id = 0",
       {{"0", "-", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}}},
      {"UPDATE people SET NAME = 'x' WHERE id = 0",
       {{"0", "x", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}}},
      {"delete from People where NAME = 'Cy'", {{"0", "Ann", "42"}, {"1", "bob", "17"}}},
  };
  for (const Case& c : cases) {
    RunOn(PeopleTable(), c.sql, msg::kSuccess);
    EXPECT_EQ(db_.Read("people.xml"), TableText(kPeopleHeader, c.after)) << c.sql;
    EXPECT_EQ(NewestLogText(), msg::kSuccess) << c.sql;
  }
}

TEST_F(ExecChangeTest, UnchangedTableIsWrittenBackAndReplacesTheOldBackup) {
  // Lines ended by LF alone come back ended by CR LF.
  std::string lf_table = PeopleTable();
  for (size_t at; (at = lf_table.find("\r\n")) != std::string::npos;)
    lf_table.erase(at, 1);
  db_.Write("people.xml.bak", "an older backup\r\n");
  RunOn(lf_table, "DELETE FROM people WHERE name = 'nobody'", msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"), PeopleTable());
}

TEST_F(ExecChangeTest, UpdateWritesEveryFieldOfAShortBlockAndCopiesOthersAsTheyStand) {
  const std::string table =
      TableText(kPeopleHeader, {{"0", "Ann", "42"}, {"1", "bob"}, {"2"}});
  RunOn(table, "UPDATE people SET name = 'x' WHERE id = 1", msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"),
            TableText(kPeopleHeader, {{"0", "Ann", "42"}, {"1", "x", ""}, {"2"}}));
}

// Blocks in the written layout are tested and changed where they lie in
// the reader's buffer; a block in any other layout in the middle of them is
// read line by line, and the blocks after it are again taken in place. A
// changed block is the same bytes either way, its new value with each LF
// (and a CR right before it) as a blank and a lone CR kept.
TEST_F(ExecChangeTest, BlocksInAnotherLayoutAmongWrittenOnesChangeAlike) {
  const std::string odd_block =
      "  <record>\n\t\t<field>2</field>\n"
      "\t\t<field>Cy</field>\r\n\t\t<field>30</field>\n"
      "\t</record>\r\n";
  const auto people = [&](const std::string& name) {
    return Crlf({kProlog, kPeopleHeader, "\t<record>", "\t\t<field>0</field>",
                 "\t\t<field>" + name + "</field>", "\t\t<field>42</field>",
                 "\t</record>", "\t<record>", "\t\t<field>1</field>",
                 "\t\t<field>bob</field>", "\t\t<field>17</field>", "\t</record>"}) +
           odd_block +
           Crlf({"\t<record>", "\t\t<field>3</field>", "\t\t<field>" + name + "</field>",
                 "\t\t<field>50</field>", "\t</record>", "</table>"});
  };
  const std::string table = people("Dee");
  RunOn(table, "UPDATE people SET name = \"a\r\nb\rc\" WHERE age > 20", msg::kSuccess);
  std::string changed = people("a  b\rc");
  // The odd block qualifies too and is written in the written layout.
  const std::string written_odd =
      Crlf({"\t<record>", "\t\t<field>2</field>", "\t\t<field>a  b\rc</field>",
            "\t\t<field>30</field>", "\t</record>"});
  changed.replace(changed.find(odd_block), odd_block.size(), written_odd);
  EXPECT_EQ(db_.Read("people.xml"), changed);

  RunOn(table, "DELETE FROM people WHERE age > 20", msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"),
            Crlf({kProlog, kPeopleHeader, "\t<record>", "\t\t<field>1</field>",
                  "\t\t<field>bob</field>", "\t\t<field>17</field>", "\t</record>",
                  "</table>"}));
}

// Failures of the condition test or of the field lookup that do not stop the
// pass: the table is written whole, the statement reports the error.
TEST_F(ExecChangeTest, ConditionErrorsThatLetThePassComplete) {
  struct Case {
    std::string table;
    std::string sql;
    std::string after;
    std::string message;
  };
  const std::string odd_age = TableText(
      kPeopleHeader, {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "x"}});
  const std::string empty_people = TableText(kPeopleHeader, {});
  const std::vector<Case> cases = {
      {PeopleTable(), "UPDATE people SET age = 1 WHERE age > abc", PeopleTable(),
       msg::kInWhere},
      // The record whose test failed stays; the others that qualify go.
      {odd_age, "DELETE FROM people WHERE age < 20",
       TableText(kPeopleHeader, {{"0", "Ann", "42"}, {"2", "Cy", "x"}}), msg::kInWhere},
      {empty_people, "DELETE FROM people WHERE nosuch = 1", empty_people,
       msg::kUnknownWhereField},
  };
  for (const Case& c : cases) {
    RunOn(c.table, c.sql, c.message);
    EXPECT_EQ(db_.Read("people.xml"), c.after) << c.sql;
  }
}

// A pass that fails leaves the table file and the backup the change
// before it left holding exactly the bytes they held, and offers no undo
// of its own.
TEST_F(ExecChangeTest, FailedPassLeavesTheTableAsItWas) {
  struct Case {
    std::string table;
    std::string sql;
  };
  const std::string bad_lastid = TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="x">)",
      {{"0", "Ann", "42"}});
  const std::vector<Case> cases = {
      {PeopleTable(), "DELETE FROM people WHERE nosuch = 1"},
      {PeopleTable(), "UPDATE people SET age = 1 WHERE nosuch = 1"},
      {PeopleTable(), "DELETE FROM people WHERE"},
      {PeopleTable(), "UPDATE people SET age = 1 WHERE"},
      {PeopleTable(), "DELETE FROM people WHERE age >"},
      {PeopleTable(), "UPDATE people SET nosuch = 1 WHERE id = 2"},
      {PeopleTable(), "UPDATE people SET age ="},
      {PeopleTable(), "UPDATE people SET"},
      {PeopleTable(), "UPDATE people"},
      {bad_lastid, "DELETE FROM people WHERE id = 0"},
      {bad_lastid, "UPDATE people SET age = 1"},
  };
  for (const Case& c : cases) {
    db_.Write("people.xml", c.table);
    db_.Write("people.xml.bak", "older backup\r\n");
    auto grid = Run(c.sql);
    EXPECT_EQ(Items(*grid), MessageGrid(msg::kFindingTable)) << c.sql;
    EXPECT_EQ(grid->BackupFile, "") << c.sql;
    EXPECT_EQ(db_.Read("people.xml"), c.table) << c.sql;
    EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n") << c.sql;
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}))
        << c.sql;
  }
}

TEST_F(ExecChangeTest, WithoutATableNoFileIsTouched) {
  const std::vector<std::string> cases = {
      "DELETE FROM nosuch WHERE id = 1", "UPDATE nosuch SET age = 1",
      "DELETE people WHERE id = 1",  // token 2 is WHERE: no table of that name
  };
  for (const std::string& sql : cases) {
    db_.Write("people.xml", PeopleTable());
    db_.Write("people.xml.bak", "an older backup\r\n");
    auto grid = Run(sql);
    EXPECT_EQ(Items(*grid), MessageGrid(msg::kFindingTable)) << sql;
    EXPECT_EQ(grid->BackupFile, "") << sql;
    EXPECT_EQ(db_.Read("people.xml"), PeopleTable()) << sql;
    EXPECT_EQ(db_.Read("people.xml.bak"), "an older backup\r\n") << sql;
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}))
        << sql;
  }
}

TEST_F(ExecChangeTest, TableThatCannotBeMovedAsideIsLeftAlone) {
  db_.Write("people.xml", PeopleTable());
  // A folder in the backup's place can be neither deleted nor replaced.
  std::filesystem::create_directory(db_.Path() + "people.xml.bak");
  auto grid = Run("DELETE FROM people");
  EXPECT_EQ(Items(*grid), MessageGrid(msg::kFindingTable));
  EXPECT_EQ(grid->BackupFile, "");
  EXPECT_EQ(db_.Read("people.xml"), PeopleTable());
}

// LastError is cleared only when a run begins: a statement after a failure
// reports that failure although its own change is made.
TEST_F(ExecChangeTest, EarlierFailureOfTheRunBecomesTheMessageOfLaterChanges) {
  db_.Write("people.xml", PeopleTable());
  auto grid = Run("DELETE FROM nosuch; DELETE FROM people WHERE age < 20");
  EXPECT_EQ(Items(*grid), (std::vector<std::string>{"Result", msg::kFindingTable,
                                                    msg::kFindingTable, ""}));
  EXPECT_EQ(db_.Read("people.xml"),
            TableText(kPeopleHeader, {{"0", "Ann", "42"}, {"2", "Cy", "30"}}));
  EXPECT_EQ(grid->BackupFile, "people.xml.bak");
  EXPECT_EQ(NewestLogText(), msg::kFindingTable);
}

// Files that are not laid out as the engine writes them never crash a
// statement; the old file is kept as the backup of a change made, and a
// change that fails leaves it as it was.
TEST_F(ExecChangeTest, MalformedTablesAreHandledWithoutCrashing) {
  const std::vector<std::string> tables = {
      "",
      Crlf({"\t<record>", "\t\t<field>0</field>", "\t</record>"}),   // no header line
      Crlf({kProlog, kPeopleHeader, "\t<record>", "\t\t<field>0"}),  // cut off in a block
      Crlf({kProlog, kPeopleHeader, "\t<record>"}),
      Crlf({kProlog, "<table>", "\t<record>", "</table>"}),  // no fields
  };
  for (const std::string& table : tables) {
    for (const std::string sql :
         {"DELETE FROM people WHERE id = 0", "UPDATE people SET id = 9"}) {
      db_.Write("people.xml", table);
      auto grid = Run(sql);
      EXPECT_TRUE(grid->IsMessageGrid()) << sql << "\n" << table;
      if (log_.LastError.empty()) {
        EXPECT_EQ(db_.Read("people.xml.bak"), table) << sql << "\n" << table;
      } else {
        EXPECT_EQ(db_.Read("people.xml"), table) << sql << "\n" << table;
        EXPECT_FALSE(db_.Exists("people.xml.bak")) << sql << "\n" << table;
      }
      std::filesystem::remove(db_.Path() + "people.xml.bak");
    }
  }
}

TEST_F(ExecChangeTest, NoLimitOnTheNumberOfRecords) {
  Records all, kept;
  for (int i = 0; i < 5000; ++i) {
    std::vector<std::string> record = {std::to_string(i), "n" + std::to_string(i),
                                       std::to_string(i % 100)};
    all.push_back(record);
    if (i % 100 >= 20) kept.push_back(record);
  }
  const std::string header =
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="4999">)";
  RunOn(TableText(header, all), "DELETE FROM people WHERE age < 20", msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"), TableText(header, kept));

  std::string before = TableText(header, kept);
  kept.back()[1] = "last";
  RunOn(before, "UPDATE people SET name = 'last' WHERE id = 4999", msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"), TableText(header, kept));
}

// A change of people touches people.xml and people.xml.bak only: any other
// file of the folder, whatever its name, keeps its bytes.
TEST_F(ExecChangeTest, ChangeLeavesOtherFilesOfTheFolderAlone) {
  const std::vector<std::string> cases = {
      "DELETE FROM people WHERE age < 20",
      "UPDATE people SET age = 18 WHERE id = 1",
      "DELETE FROM people WHERE nosuch = 1",  // a pass that fails
      "INSERT INTO people (name) VALUES ('Di')",
  };
  for (const std::string& sql : cases) {
    db_.Write("people.xml", PeopleTable());
    db_.Write("people.xml.new", "notes kept beside the table\r\n");
    Run(sql);
    EXPECT_EQ(db_.Read("people.xml.new"), "notes kept beside the table\r\n") << sql;
  }
}

}  // namespace
}  // namespace qv
