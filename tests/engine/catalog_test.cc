// The catalog: which files of a folder are tables, how a name finds one,
// and what a scan of a table reads from it.
#include "engine/catalog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing::Crlf;
using testing::PeopleTable;
using testing::TableText;

std::vector<std::vector<std::string>> ScanAll(TableScan& scan) {
  std::vector<std::vector<std::string>> records;
  while (scan.Next()) records.emplace_back(scan.Values().begin(), scan.Values().end());
  return records;
}

TEST(Catalog, TableFilesAreTheRegularXmlFilesSortedByName) {
  testing::TempFolder folder;
  for (const char* name : {"b.xml", "A.XML", "c.Xml", ".hidden.xml", "x.xml.bak",
                           "notes.txt", ".xml", "d.xml.tmp"})
    folder.Write(name, PeopleTable());
  ::mkdir((folder.Path() + "dir.xml").c_str(), 0700);
  EXPECT_EQ(TableFiles(folder.Path()),
            (std::vector<std::string>{"A.XML", "b.xml", "c.Xml"}));
  EXPECT_THROW(TableFiles(folder.Path() + "missing/"), InOutError);
}

TEST(Catalog, FindTableIgnoresLetterCaseAndRefusesUnsafeNames) {
  testing::TempFolder folder;
  folder.Write("People.xml", PeopleTable());
  EXPECT_EQ(FindTable(folder.Path(), "PEOPLE"), "People.xml");
  EXPECT_EQ(FindTable(folder.Path(), "people"), "People.xml");
  EXPECT_EQ(FindTable(folder.Path(), "nobody"), "");
  EXPECT_EQ(FindTable(folder.Path(), "../People"), "");
  EXPECT_EQ(FindTable(folder.Path(), std::string("People\0x", 8)), "");
  EXPECT_EQ(ListedTableName("People.xml"), "People");
}

// Blocks in the written layout and blocks read line by line give the
// values a SELECT * would: LF line ends, missing fields empty, surplus
// field lines skipped, a value cut at its first "<".
TEST(Catalog, ScanReadsEveryBlockAsSelectWould) {
  testing::TempFolder folder;
  const std::string plain = TableText(
      R"(<table fields="id,name" types="integer,string">)", {{"1", "Ann"}, {"2", ""}});
  std::string mixed = plain.substr(0, plain.size() - std::string("</table>\r\n").size());
  mixed +=
      "\t<record>\n\t\t<field>3</field>\n\t</record>\n"
      "\t<record>\r\n\t\t<field>4</field>\r\n\t\t<field>Bo<b</field>\r\n"
      "\t\t<field>extra</field>\r\n\t</record>\r\n"
      "\t<record>\r\n\t\t<field>5</field>\r\n\t\t<field>Cy</field>\r\n\t</record>\r\n"
      "</table>\r\n";
  folder.Write("t.xml", mixed);
  TableScan scan(folder.Path() + "t.xml");
  ASSERT_EQ(scan.FieldNames().Count(), 2);
  EXPECT_EQ(scan.FieldTypes().Get(1), "string");
  EXPECT_EQ(ScanAll(scan),
            (std::vector<std::vector<std::string>>{
                {"1", "Ann"}, {"2", ""}, {"3", ""}, {"4", "Bo"}, {"5", "Cy"}}));
}

// Blocks longer than the view a scan looks at first: in the written
// layout, cut short by the end of the file, or not in that layout far into
// a long value.
TEST(Catalog, ScanReadsLongBlocksAsSelectWould) {
  const std::string head = Crlf(
      {"<?xml version=\"1.0\"?>", R"(<table fields="id,note" types="integer,string">)"});
  const std::string v(100000, 'v');
  const std::string block = "\t<record>\r\n\t\t<field>1</field>\r\n\t\t<field>" + v +
                            "</field>\r\n\t</record>\r\n";
  const std::string next =
      "\t<record>\r\n\t\t<field>2</field>\r\n\t\t<field>w</field>\r\n"
      "\t</record>\r\n</table>\r\n";
  using Records = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::string body;
    Records records;
  } cases[] = {
      {"written layout", block + next, {{"1", v}, {"2", "w"}}},
      {"cut short", block.substr(0, block.size() - 13), {{"1", v}}},
      // A field line without its closing tag holds no value.
      {"cut in the value", block.substr(0, 50000), {{"1", ""}}},
      {"a < far in",
       block.substr(0, 90000) + "<b" + block.substr(90000) + next,
       {{"1", v.substr(0, 90000 - 40)}, {"2", "w"}}},
      {"LF alone",
       block.substr(0, block.size() - 2) + "\n" + next,
       {{"1", v}, {"2", "w"}}},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    folder.Write("t.xml", head + c.body);
    TableScan scan(folder.Path() + "t.xml");
    EXPECT_TRUE(ScanAll(scan) == c.records) << c.name;
  }
}

TEST(Catalog, ScanOfAFileWithoutHeaderStillReadsItsRecords) {
  testing::TempFolder folder;
  folder.Write("t.xml", Crlf({"\t<record>", "\t</record>", "</table>"}));
  TableScan scan(folder.Path() + "t.xml");
  EXPECT_EQ(scan.FieldNames().Count(), 0);
  EXPECT_EQ(ScanAll(scan).size(), 1u);
  EXPECT_THROW(TableScan(folder.Path() + "missing.xml"), InOutError);
}

TEST(Catalog, DescribeTablesGivesFieldsTypesAndCountsOnlyWhenAsked) {
  testing::TempFolder folder;
  folder.Write("people.xml", PeopleTable());
  folder.Write("empty.xml", TableText(R"(<table fields="a,b,c" types="string">)", {}));
  const std::vector<TableInfo> counted = DescribeTables(folder.Path(), true);
  ASSERT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted[0].name, "empty");
  EXPECT_EQ(counted[0].fields, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(counted[0].types, (std::vector<std::string>{"string"}));
  EXPECT_EQ(counted[0].records, 0);
  EXPECT_EQ(counted[1].file, "people.xml");
  EXPECT_EQ(counted[1].types, (std::vector<std::string>{"autoinc", "string", "integer"}));
  EXPECT_EQ(counted[1].records, 3);
  EXPECT_FALSE(DescribeTable(folder.Path(), "people.xml", false).records);
}

// The schema view's listing: a table that cannot be read is listed with
// why, and counts are read again only for a table file that changed.
TEST(Catalog, CacheCountsAgainOnlyWhatChanged) {
  testing::TempFolder folder;
  folder.Write("people.xml", PeopleTable());
  folder.Write("bad.xml", "<table fields=\"x\" types=\"autoinc\" lastid=\"zz\">\r\n");
  CatalogCache cache;
  std::vector<TableInfo> tables = cache.Describe(folder.Path());
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].name, "bad");
  EXPECT_NE(tables[0].fault, "");
  EXPECT_FALSE(tables[0].records);
  EXPECT_EQ(tables[1].records, 3);
  EXPECT_EQ(tables[1].fault, "");
  EXPECT_THROW(ListTables(folder.Path() + "missing/", false), InOutError);

  // A table put in its place by a rename is counted again.
  const std::string two = TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="1">)",
      {{"0", "Ann", "42"}, {"1", "bob", "17"}});
  folder.Write("people.xml.new", two);
  ASSERT_EQ(::rename((folder.Path() + "people.xml.new").c_str(),
                     (folder.Path() + "people.xml").c_str()),
            0);
  tables = cache.Describe(folder.Path());
  EXPECT_EQ(tables[1].records, 2);
  // Another folder starts afresh.
  testing::TempFolder other;
  other.Write("people.xml", two);
  EXPECT_EQ(cache.Describe(other.Path())[0].records, 2);
  // A merge's conflict markers are told from memory too.
  std::string conflicted = two;
  conflicted.insert(conflicted.find("\t<record>"), "<<<<<<< ours\r\n");
  conflicted.insert(conflicted.rfind("</table>"), "=======\r\n>>>>>>> theirs\r\n");
  other.Write("people.xml", conflicted);
  for (int round = 0; round < 2; ++round) {
    const std::vector<TableInfo> marked = cache.Describe(other.Path());
    EXPECT_EQ(marked[0].records, 2) << round;
    EXPECT_TRUE(marked[0].markers) << round;
  }
}

}  // namespace
}  // namespace qv
