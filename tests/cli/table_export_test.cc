// --export: every record of a table, past the 500 that SELECT reads, in
// each format.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

TEST(TableExport, EveryRecordInEachFormat) {
  TempFolder db;
  std::vector<std::vector<std::string>> rows;
  std::string csv = "id,name\n", table_tail;
  for (int i = 0; i < 1200; ++i) {
    const std::string name =
        i == 1100 ? "the longest name, \xE9t\xE9" : "n" + std::to_string(i);
    rows.push_back({std::to_string(i), name});
    csv += std::to_string(i) + "," +
           (i == 1100 ? "\"the longest name, \xC3\xA9t\xC3\xA9\"" : name) + "\n";
  }
  db.Write("big.xml",
           TableText(R"(<table fields="id,name" types="autoinc,string" lastid="1199">)",
                     rows));

  const ProgramRun as_csv =
      RunProgram({"--db", db.Path(), "--format", "csv", "--export", "BIG"});
  EXPECT_EQ(as_csv.status, 0) << as_csv.err;
  EXPECT_EQ(as_csv.out, csv);

  // The table format's columns fit the widest value of all records.
  const ProgramRun as_table = RunProgram({"--db", db.Path(), "--export", "big"});
  auto ends_with = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
  };
  EXPECT_EQ(as_table.out.substr(0, 48),
            "id    name\n----  ---------------------\n0     n0\n");
  EXPECT_NE(as_table.out.find("\n1100  the longest name, \xC3\xA9t\xC3\xA9\n"),
            std::string::npos);
  EXPECT_TRUE(ends_with(as_table.out, "\n1199  n1199\n(1200 rows)\n"));

  const ProgramRun as_json =
      RunProgram({"--db", db.Path(), "--format", "json", "--export", "big"});
  EXPECT_EQ(as_json.out.substr(0, 29), "[\n  {\"id\": 0, \"name\": \"n0\"},\n");
  EXPECT_TRUE(ends_with(as_json.out, ",\n  {\"id\": 1199, \"name\": \"n1199\"}\n]\n"));

  const ProgramRun missing = RunProgram({"--db", db.Path(), "--export", "nosuch"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "quorvane: no table nosuch in " + db.Path() + "\n");
}

// Blocks in the layout the engine writes and blocks in any other are
// exported with the values a line-by-line read gives, in file order: a CR
// alone stays in its value, LF-only lines, a value cut at its "<", a value
// longer than the reader looks ahead for a block, an upper-case record
// line, a block without its end line (which takes the line after its
// fields for it, here the next block's record line), and a last line
// without its end.
// A shell that sends standard output into the table file (here without
// emptying it first) gets a refusal, and the table is left as it was.
TEST(TableExport, StandardOutputIntoTheTableIsRefused) {
  TempFolder db, io;
  db.Write("people.xml", PeopleTable());
  const std::string command = "'" + kProgram + "' --db '" + db.Path() +
                              "' --export people >>'" + db.Path() + "people.xml' 2>'" +
                              io.Path() + "err'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(io.Read("err"),
            "quorvane: cannot export people: standard output is the table file "
            "people.xml of " +
                db.Path() + "\n");
  EXPECT_EQ(db.Read("people.xml"), PeopleTable());
}

TEST(TableExport, BlocksOfAnyShapeGiveTheirValuesInOrder) {
  TempFolder db;
  const std::string longest(5000, 'x');
  db.Write(
      "odd.xml",
      "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n"
      "<table fields=\"a,b\" types=\"string,string\" lastid=\"0\">\r\n"
      "\t<record>\r\n\t\t<field>1</field>\r\n\t\t<field>x\ry</field>\r\n\t</record>\r\n"
      "\t<record>\n\t\t<field>2</field>\n\t\t<field>lf</field>\n\t</record>\n"
      "\t<record>\r\n\t\t<field>3</field>\r\n\t\t<field>a<b</field>\r\n\t</record>\r\n"
      "\t<record>\r\n\t\t<field>4</field>\r\n\t\t<field>" +
          longest +
          "</field>\r\n\t</record>\r\n"
          "\t<RECORD>\r\n\t\t<field>5</field>\r\n\t\t<field>up</field>\r\n"
          "\t<record>\r\n\t\t<field>6</field>\r\n\t\t<field>z</field>\r\n\t</record>\r\n"
          "\t<record>\r\n\t\t<field>7</field>\r\n\t\t<field>end</field>\r\n\t</"
          "record>\r\n"
          "</table>");
  const ProgramRun run =
      RunProgram({"--db", db.Path(), "--format", "csv", "--export", "odd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "a,b\n1,\"x\ry\"\n2,lf\n3,a\n4," + longest + "\n5,up\n7,end\n");
}

}  // namespace
}  // namespace qv::testing
