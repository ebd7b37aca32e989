// A change never reports success while storing less than it says: tables
// it cannot change safely are refused and left byte for byte as they were,
// and what it reports as stored can be read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv {
namespace {

using Strings = std::vector<std::string>;
using testing::Crlf;
using testing::kProlog;

class StoredAsReportedTest : public testing::EngineTest {};

constexpr const char* kHeader =
    R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="1">)";

// Lines ended by CR alone read as one line, the header: a change would
// write that one line back (or replace it) and lose every record.
TEST_F(StoredAsReportedTest, ATableWhoseLinesEndInCrAloneIsRefusedAndKept) {
  const std::string cr_only = kProlog + "\r" + kHeader +
                              "\r\t<record>\r\t\t<field>0</field>\r\t\t<field>Ann</field>"
                              "\r\t\t<field>42</field>\r\t</record>\r</table>\r";
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"INSERT INTO people (name, age) VALUES ('Di', 25)", msg::kFindingTable},
      {"DELETE FROM people WHERE age > 20", msg::kFindingTable},
      {"UPDATE people SET name = 'Zoe' WHERE id = 0", msg::kFindingTable},
      {"SELECT * FROM people", msg::kUnknownWord},
  };
  for (const auto& c : cases) {
    db_.Write("people.xml", cr_only);
    EXPECT_EQ(Message(c.sql), c.message) << c.sql;
    EXPECT_EQ(db_.Read("people.xml"), cr_only) << c.sql;
  }
  // A header line that merely ends in a stray CR is still a header.
  db_.Write("people.xml", Crlf({kProlog, std::string(kHeader) + "\r", "</table>"}));
  EXPECT_EQ(Message("INSERT INTO people (name, age) VALUES ('Di', 25)"), "2");
}

// Only the table's first header line tells a table whose lines end in CR
// alone. A block with more field lines than the table has fields leaves
// its last ones outside the block, where a stored value holding a CR and
// "<table" looks like a header line: it is copied as it stands.
TEST_F(StoredAsReportedTest, ALaterLineWithACrIsAStoredValueAndNoHeader) {
  const auto table = [](const std::vector<std::string>& last) {
    std::vector<std::string> lines = {kProlog,
                                      kHeader,
                                      "\t<record>",
                                      "\t\t<field>0</field>",
                                      "\t\t<field>Ann</field>",
                                      "\t\t<field>42</field>",
                                      "\t\t<field>extra</field>",
                                      "\t\t<field>Ol\r<table x</field>",
                                      "\t</record>"};
    lines.insert(lines.end(), last.begin(), last.end());
    lines.push_back("</table>");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  };
  const Strings block = {"\t<record>", "\t\t<field>1</field>", "\t\t<field>bob</field>",
                         "\t\t<field>17</field>", "\t</record>"};
  Strings changed = block;
  changed[2] = "\t\t<field>Zoe</field>";
  const struct {
    const char* sql;
    Strings after;
  } cases[] = {
      {"DELETE FROM people WHERE id = 1", {}},
      {"UPDATE people SET name = 'Zoe' WHERE id = 1", changed},
  };
  for (const auto& c : cases) {
    db_.Write("people.xml", table(block));
    EXPECT_EQ(Message(c.sql), msg::kSuccess) << c.sql;
    EXPECT_EQ(db_.Read("people.xml"), table(c.after)) << c.sql;
  }
}

TEST_F(StoredAsReportedTest, InsertAfterABlockCutShortStoresARecordOfItsOwn) {
  db_.Write("people.xml", Crlf({kProlog, kHeader, "\t<record>", "\t\t<field>0</field>",
                                "\t\t<field>Ann</field>", "</table>"}));
  EXPECT_EQ(Message("INSERT INTO people (name, age) VALUES ('Di', 25)"), "2");
  auto grid = Run("SELECT * FROM people");
  EXPECT_EQ(testing::Items(*grid),
            (Strings{"id", "name", "age", "0", "Ann", "", "2", "Di", "25"}));
}

TEST_F(StoredAsReportedTest, InsertWithoutAClosingLineFailsAndKeepsTheTable) {
  for (const std::string& table :
       {std::string(), std::string("garbage\r\n"), Crlf({kProlog, kHeader}),
        Crlf({kProlog, kHeader, "\t<record>", "\t\t<field>0</field>", "\t</record>"})}) {
    db_.Write("people.xml", table);
    EXPECT_EQ(Message("INSERT INTO people (name, age) VALUES ('Di', 25)"),
              msg::kFindingTable)
        << table;
    EXPECT_EQ(db_.Read("people.xml"), table);
  }
}

TEST_F(StoredAsReportedTest, UpdateKeepsALoneCrInTheFieldsItDoesNotName) {
  const std::string header =
      R"(<table fields="id,name,city" types="integer,string,string">)";
  db_.Write("people.xml", testing::TableText(header, {{"0", "Ann", "Ol\rso"}}));
  EXPECT_EQ(Message("UPDATE people SET name = 'Zoe' WHERE id = 0"), msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"), testing::TableText(header, {{"0", "Zoe", "Ol\rso"}}));
}

}  // namespace
}  // namespace qv
