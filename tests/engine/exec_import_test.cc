// TableImport: rows handed over as 8-bit values go into a new table as
// CREATE TABLE would make it, or before an existing table's closing line
// as INSERT puts a record, or are refused with every file as it was.
#include "engine/exec_import.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/import_rows.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing::Crlf;
using testing::TableText;

using Rows = testing::ImportRowList;

const char* const kPeopleHeader =
    R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="%">)";

std::string PeopleHeader(int last_id) {
  std::string header = kPeopleHeader;
  header.replace(header.find('%'), 1, std::to_string(last_id));
  return header;
}

TEST(TableImport, ANewTableGetsIdsAndAnEmptyBackup) {
  testing::TempFolder folder;
  {
    TableImport import(folder.Path(), "people");
    ASSERT_FALSE(import.Exists());
    import.DefineTable({"id", "name"}, {"autoinc", "string"});
    import.MapColumns({"name"});
    Rows rows({{"Ann"}, {"Bo"}});
    const TableImport::Result result = import.Add(rows);
    EXPECT_EQ(result.records, 2);
    EXPECT_TRUE(result.backup);
  }
  const std::string header = R"(<table fields="id,name" types="autoinc,string" lastid=")";
  EXPECT_EQ(folder.Read("people.xml"),
            TableText(header + "1\">", {{"0", "Ann"}, {"1", "Bo"}}));
  EXPECT_EQ(folder.Read("people.xml.bak"), TableText(header + "-1\">", {}));
}

// The blocks go before the closing line; a last block the closing line cut
// short is ended first, as INSERT ends it, and lastid follows the ids.
TEST(TableImport, AnExistingTableIsAppendedToAsInsertAppends) {
  testing::TempFolder folder;
  const std::string old = Crlf({testing::kProlog, PeopleHeader(4), "\t<record>",
                                "\t\t<field>4</field>", "</table>"});
  folder.Write("People.xml", old);
  {
    TableImport import(folder.Path(), "PEOPLE");
    ASSERT_TRUE(import.Exists());
    EXPECT_EQ(import.File(), "People.xml");
    EXPECT_EQ(import.FieldOf("AGE"), 2);
    EXPECT_EQ(import.FieldOf("city"), -1);
    import.MapColumns({"age", "name"});
    Rows rows({{"7", "Cy"}, {"", "Di"}});
    EXPECT_EQ(import.Add(rows).records, 2);
  }
  EXPECT_EQ(
      folder.Read("People.xml"),
      Crlf({testing::kProlog, PeopleHeader(6), "\t<record>", "\t\t<field>4</field>",
            "\t</record>", "\t<record>", "\t\t<field>5</field>", "\t\t<field>Cy</field>",
            "\t\t<field>7</field>", "\t</record>", "\t<record>", "\t\t<field>6</field>",
            "\t\t<field>Di</field>", "\t\t<field></field>", "\t</record>", "</table>"}));
  EXPECT_EQ(folder.Read("People.xml.bak"), old);
}

// The ids go on from the header's lastid one by one, as INSERT gives
// them, across a change in their number of digits and up from below zero;
// a second pass that may rely on the first (rows read again unchanged)
// writes the very same table.
TEST(TableImport, IdsGoOnFromTheLastIdAcrossEveryDigit) {
  for (const int last_id : {-4, -1, 8, 95, 998, 2147483630}) {
    for (const auto reading : {Rows::kTwice, Rows::kTwiceSame, Rows::kCounted}) {
      SCOPED_TRACE(std::to_string(last_id) + ", reading " + std::to_string(reading));
      testing::TempFolder folder;
      folder.Write("people.xml", TableText(PeopleHeader(last_id), {}));
      std::vector<std::vector<std::string>> rows;
      std::vector<std::vector<std::string>> records;
      // The age no column fills is left empty.
      for (int i = 1; i <= 12; ++i) {
        rows.push_back({"n" + std::to_string(i)});
        records.push_back({std::to_string(int64_t(last_id) + i), rows.back()[0], ""});
      }
      {
        TableImport import(folder.Path(), "people");
        import.MapColumns({"name"});
        Rows given(rows, reading);
        EXPECT_EQ(import.Add(given).records, 12);
      }
      EXPECT_EQ(folder.Read("people.xml"),
                TableText(PeopleHeader(last_id + 12), records));
    }
  }
}

// Rows that meet other values when read again, and say so only at their
// end, as a CSV file changed between the passes does.
class ChangedWhenReadAgain : public Rows {
 public:
  ChangedWhenReadAgain()
      : Rows({{"Bo", "1"}, {"Cy", "2"}}, kTwiceSame),
        again_({{"Bo", "1"}, {"C<y", "x"}}) {}
  const ImportRow* Next() override {
    if (!ReadAgainAsBefore()) return Rows::Next();
    const ImportRow* row = again_.Next();
    if (!row) throw std::runtime_error("the rows changed");
    return row;
  }

 private:
  Rows again_;
};

// A second pass that relies on the first writes what it meets; when the
// end of the rows then says they were not the same, the table file it
// wrote is thrown away and every file is as it was.
TEST(TableImport, RowsChangedWhenReadAgainChangeNothing) {
  const std::string people = TableText(PeopleHeader(0), {{"0", "Ann", "3"}});
  testing::TempFolder folder;
  folder.Write("people.xml", people);
  folder.Write("people.xml.bak", "the change before");
  {
    TableImport import(folder.Path(), "people");
    import.MapColumns({"name", "age"});
    ChangedWhenReadAgain rows;
    EXPECT_THROW(import.Add(rows), std::runtime_error);
  }
  EXPECT_EQ(folder.Read("people.xml"), people);
  EXPECT_EQ(folder.Read("people.xml.bak"), "the change before");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

struct RefusedCase {
  const char* what;
  std::string table;  // the table file before the import
  std::vector<std::vector<std::string>> rows;
  ImportRefused::Reason reason;
  int64_t row;
};

// A refused import leaves the table and its old backup (the Undo of the
// change before) exactly as they were.
TEST(TableImport, ARefusedImportChangesNothing) {
  const std::string people = TableText(PeopleHeader(0), {{"0", "Ann", "3"}});
  const std::vector<RefusedCase> cases = {
      {"a value holding <",
       people,
       {{"Bo", "1"}, {"C<y", "2"}},
       ImportRefused::kUnstorableValue,
       3},
      {"a value the field's type cannot read",
       people,
       {{"Bo", "old"}},
       ImportRefused::kUnreadableValue,
       2},
      {"no id left",
       TableText(PeopleHeader(2147483646), {}),
       {{"Bo", "1"}, {"Cy", "2"}},
       ImportRefused::kNoIdLeft,
       3},
      {"no closing line",
       Crlf({testing::kProlog, PeopleHeader(0)}),
       {{"Bo", "1"}},
       ImportRefused::kNoClosingLine,
       0},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    folder.Write("people.xml", c.table);
    folder.Write("people.xml.bak", "the change before");
    try {
      TableImport import(folder.Path(), "people");
      import.MapColumns({"name", "age"});
      Rows rows(c.rows);
      import.Add(rows);
      ADD_FAILURE() << "not refused";
    } catch (const ImportRefused& e) {
      EXPECT_EQ(e.reason, c.reason);
      EXPECT_EQ(e.row, c.row);
    }
    EXPECT_EQ(folder.Read("people.xml"), c.table);
    EXPECT_EQ(folder.Read("people.xml.bak"), "the change before");
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{"people.xml", "people.xml.bak"}));
  }
}

}  // namespace
}  // namespace qv
