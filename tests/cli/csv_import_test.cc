// --import: a CSV file's records added to a table in one change, or the
// whole import refused with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

ProgramRun Import(const TempFolder& db, const std::string& csv, const std::string& table,
                  std::vector<std::string> more = {}) {
  db.Write("in.csv", csv);
  std::vector<std::string> args = {"--db",    db.Path(), "--import", db.Path() + "in.csv",
                                   "--table", table};
  args.insert(args.end(), more.begin(), more.end());
  return RunProgram(args);
}

TEST(CsvImport, ANewTableTakesTheFieldsOfTheFirstRow) {
  TempFolder db;
  const ProgramRun run = Import(db,
                                "\xEF\xBB\xBFname,note,when\r\n"
                                "Zo\xC3\xAB,\"say \"\"hi\"\", then go\",2024-01-02\r\n"
                                "Bo,,-3.5\n",
                                "pets");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "2 records imported into pets\n");
  EXPECT_EQ(
      db.Read("pets.xml"),
      TableText(R"(<table fields="name,note,when" types="string,string,string">)",
                {{"Zo\xEB", "say \"hi\", then go", "2024-01-02"}, {"Bo", "", "-3.5"}}));
  // Undo gives the table back as CREATE TABLE left it.
  EXPECT_EQ(
      db.Read("pets.xml.bak"),
      TableText(R"(<table fields="name,note,when" types="string,string,string">)", {}));
  // What was imported reads back as it was written.
  EXPECT_EQ(
      RunProgram({"--db", db.Path(), "--format", "csv", "--export", "pets"}).out,
      "name,note,when\nZo\xC3\xAB,\"say \"\"hi\"\", then go\",2024-01-02\nBo,,-3.5\n");

  const ProgramRun typed =
      Import(db, "id,n\n5,1\n,2\n", "counts", {"--types", "autoinc,integer"});
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(db.Read("counts.xml"),
            TableText(R"(<table fields="id,n" types="autoinc,integer" lastid="5">)",
                      {{"5", "1"}, {"", "2"}}));
}

// Each doubled quote is made one in storage kept for the row; several
// such fields in one row, short and long, each keep their own text.
TEST(CsvImport, FieldsWithDoubledQuotesKeepTheirText) {
  TempFolder db;
  const ProgramRun run = Import(
      db,
      "a,b,c\n\"He said \"\"no\"\"\",\"It\"\"s\",\"a long \"\"quoted\"\" text that is "
      "not short at all\"\n",
      "u", {"--raw"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(db.Read("u.xml"),
            TableText(R"(<table fields="a,b,c" types="string,string,string">)",
                      {{"He said \"no\"", "It\"s",
                        "a long \"quoted\" text that is not short at all"}}));
}

TEST(CsvImport, AnExistingTableIsAppendedToByFieldName) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  // Columns in another order and case; the auto-increment id is not given.
  const ProgramRun run = Import(db, "AGE,Name\n7,Di\n,Ed\n", "PEOPLE", {"--stats"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("0 records, 2 added, 0 removed, 0 changed, "), std::string::npos)
      << run.err;
  EXPECT_EQ(
      db.Read("people.xml"),
      TableText(
          R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="4">)",
          {{"0", "Ann", "42"},
           {"1", "bob", "17"},
           {"2", "Cy", "30"},
           {"3", "Di", "7"},
           {"4", "Ed", ""}}));
  EXPECT_EQ(db.Read("people.xml.bak"), PeopleTable());
  // The next INSERT goes on after the imported ids.
  EXPECT_EQ(RunProgram({"--db", db.Path(), "--format", "csv", "-e",
                        "INSERT INTO people (name) VALUES ('Fay')"})
                .out,
            "Result\n5\n");
  // Ids given for the auto-increment field are kept, and later ids follow them.
  ASSERT_EQ(Import(db, "id,name\n40,Gus\n", "people").status, 0);
  EXPECT_EQ(RunProgram({"--db", db.Path(), "--format", "csv", "-e",
                        "INSERT INTO people (name) VALUES ('Hal')"})
                .out,
            "Result\n41\n");
}

// Into a table whose ids the import gives, rows ended every way a CSV
// ends them are counted first and added in one pass; a CSV with quotes,
// which may hide line ends, is checked in a pass of its own first. Both
// leave the same table.
TEST(CsvImport, RowsEndedEveryWayGetTheNextIds) {
  const std::string people_after = TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="5">)",
      {{"0", "Ann", "42"},
       {"1", "bob", "17"},
       {"2", "Cy", "30"},
       {"3", "Di", "7"},
       {"4", "Ed", ""},
       {"5", "Fay", "9"}});
  for (const std::string csv :
       {"name,age\nDi,7\nEd,\nFay,9\n", "name,age\r\nDi,7\r\nEd,\r\nFay,9",
        "name,age\rDi,7\rEd,\rFay,9\r", "\xEF\xBB\xBFname,age\nDi,7\r\nEd,\rFay,9",
        "name,age\n\"Di\",7\nEd,\"\"\nFay,9\n"}) {
    SCOPED_TRACE(::testing::PrintToString(csv));
    TempFolder db;
    db.Write("people.xml", PeopleTable());
    const ProgramRun run = Import(db, csv, "people");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "3 records imported into people\n");
    EXPECT_EQ(db.Read("people.xml"), people_after);
    EXPECT_EQ(db.Read("people.xml.bak"), PeopleTable());
  }
}

TEST(CsvImport, AnythingATableCannotHoldRefusesTheWholeImport) {
  const struct {
    const char* csv;
    std::vector<std::string> more;
    const char* reason;
  } cases[] = {
      {"name,age\nDi,7\nEd,<8\n",
       {},
       "row 3, column 2 (age): the value holds \"<\", which a table cannot hold"},
      {"name\n\"two\nlines\"\n",
       {},
       "row 2, column 1 (name): the value holds a LF, which a table cannot hold"},
      {"name\n\"a\rb\"\n",
       {},
       "row 2, column 1 (name): the value holds a CR, which a table cannot hold"},
      {"name\n5 \xE2\x82\xAC\n",
       {},
       "row 2, column 1 (name): character U+20AC '\xE2\x82\xAC' is not in Latin-1, the "
       "only characters a table can hold"},
      // A value its field's type cannot read, as INSERT refuses it.
      {"name,age\nDi,7\nEd,8.5\n",
       {},
       "row 3, column 2 (age): \"8.5\" is not a whole number, and age is an integer "
       "field"},
      {"id,name\n7,Di\nx,Ed\n",
       {},
       "row 3, column 1 (id): \"x\" is not a whole number, and id is an autoinc field"},
      {"name,age\nDi\n", {}, "row 2 has 1 field, the first row 2"},
      {"name\nDi,1,2\n", {}, "row 2 has 3 fields, the first row 1"},
      {"name,zip\nDi,1\n", {}, "row 1, column 2: zip is not a field of table people"},
      {"name\n\"Di\n", {}, "row 2: a quoted field is not closed"},
      {"name\n\"Di\"x\n",
       {},
       "row 2: a quoted field is followed by more than a comma or a line end"},
      {"", {}, "in.csv is empty: its first row names the fields"},
      {"name,NAME\n", {}, "row 1: the field name 'NAME' is given twice"},
      {"name,\n", {}, "row 1, column 2: no field name"},
      {"name\nDi\n", {"--types", "string"}, "--types is for a new table; people exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    TempFolder db;
    db.Write("people.xml", PeopleTable());
    const ProgramRun run = Import(db, c.csv, "people", c.more);
    EXPECT_EQ(run.status, 1);
    const std::string prefix = "quorvane: import refused, nothing written: ";
    std::string reason = c.reason;
    if (reason.rfind("in.csv", 0) == 0) reason = db.Path() + reason;
    EXPECT_EQ(run.err, prefix + reason + "\n");
    EXPECT_EQ(db.Entries(), (std::vector<std::string>{"in.csv", "people.xml"}));
    EXPECT_EQ(db.Read("people.xml"), PeopleTable());
  }
  // For a new table, the names and the types are checked too.
  const struct {
    const char* csv;
    std::vector<std::string> more;
    const char* reason;
  } new_cases[] = {
      {"first name\nDi\n",
       {},
       "row 1, column 1: the field name 'first name' holds a character a table's field "
       "names cannot hold"},
      {"a,b\n1,2\n", {"--types", "integer"}, "--types gives 1 types for 2 fields"},
      {"a,b\n-1.5e3,2024-01-02 10:30\n1e,2024-01-02\n",
       {"--types", "float,datetime"},
       "row 3, column 1 (a): \"1e\" is not a decimal number, and a is a float field"},
      {"a,b\n.5,\n7,soon\n",
       {"--types", "float,datetime"},
       "row 3, column 2 (b): \"soon\" is not a date and time, and b is a datetime "
       "field"},
      {"a\n1\n",
       {"--types", "number"},
       "unknown type 'number' in --types (use autoinc, integer, float, string or "
       "datetime)"},
  };
  for (const auto& c : new_cases) {
    SCOPED_TRACE(c.csv);
    TempFolder db;
    const ProgramRun run = Import(db, c.csv, "fresh", c.more);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("quorvane: import refused, nothing written: ") +
                           c.reason + "\n");
    EXPECT_EQ(db.Entries(), std::vector<std::string>{"in.csv"});
  }
  // A table name CREATE TABLE refuses is refused for its reason.
  TempFolder db;
  const std::string long_name(248, 't');
  const ProgramRun too_long = Import(db, "a\n1\n", long_name);
  EXPECT_EQ(too_long.status, 1);
  EXPECT_EQ(too_long.err, "quorvane: import refused, nothing written: '" + long_name +
                              "' cannot be a table name: the name is too long for the "
                              "table's backup file\n");
  EXPECT_EQ(db.Entries(), std::vector<std::string>{"in.csv"});
  EXPECT_EQ(Import(db, "a\n1\n", std::string(247, 't')).status, 0);
}

// Only a regular file is read, and none of its values may pass the limit
// (--max-input, in MiB): a FIFO without a writer is refused at once
// instead of holding the open, /dev/zero is refused instead of filling
// memory, and nothing is written.
TEST(CsvImport, InputsThatAreNoRegularFileOrPassTheLimitAreRefused) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  ASSERT_EQ(::mkfifo((db.Path() + "fifo").c_str(), 0600), 0);
  const std::string prefix = "quorvane: import refused, nothing written: ";
  const std::string not_regular =
      ": not a regular file (a pipe, a device or a socket is not read)\n";
  for (const std::string& path : {db.Path() + "fifo", std::string("/dev/zero")}) {
    const ProgramRun run =
        RunProgram({"--db", db.Path(), "--import", path, "--table", "people"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, prefix + "cannot read " + path + not_regular);
  }
  const std::string mib(size_t{1} << 20, 'x');
  ProgramRun run = Import(db, "name\nDi\n" + mib + "y\n", "people", {"--max-input", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, prefix +
                         "row 3: a value holds more than 1 MiB, the limit of a value "
                         "(--max-input MIB raises it)\n");
  EXPECT_EQ(db.Entries(), (std::vector<std::string>{"fifo", "in.csv", "people.xml"}));
  EXPECT_EQ(db.Read("people.xml"), PeopleTable());

  run = Import(db, "name\n" + mib + "\n", "people", {"--max-input", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(CsvImport, RawBytesPassAsTheyAre) {
  TempFolder db;
  ASSERT_EQ(Import(db, "name\nZo\xEB\n", "pets", {"--raw"}).status, 0);
  EXPECT_NE(db.Read("pets.xml").find("<field>Zo\xEB</field>"), std::string::npos);
  // Under a UTF-8 locale the same bytes are no UTF-8 text.
  const ProgramRun run = Import(db, "name\nZo\xEB\n", "pets");
  EXPECT_EQ(run.status, 1);
  // The hint fits a CSV file as well as a script.
  EXPECT_NE(run.err.find("row 2, column 1 (name): byte 0xEB is not UTF-8 text (use "
                         "--raw to pass the bytes as they are)"),
            std::string::npos)
      << run.err;
}

// The CSV is read a piece at a time (a MiB): wherever the end of the first
// piece falls in a row (inside quotes, between the two quotes of a doubled
// one, between CR and LF), the row reads as it stands.
TEST(CsvImport, RowsCutByTheEndOfAPieceReadAsTheyStand) {
  const std::string row = "7,\"a \"\"q\"\", b\"\r\n";  // 7 | a "q", b
  const size_t piece = size_t{1} << 20;
  for (size_t shift = 0; shift < row.size(); ++shift) {
    SCOPED_TRACE(shift);
    TempFolder db;
    std::string csv = "n,t\r\n" + std::string("1,") + std::string(shift, 'p') + "\r\n";
    const size_t rows = (piece - csv.size()) / row.size() + 2;
    for (size_t r = 0; r < rows; ++r) csv += row;
    TableFileBuilder expected(R"(<table fields="n,t" types="string,string">)");
    expected.Add({"1", std::string(shift, 'p')});
    for (size_t r = 0; r < rows; ++r) expected.Add({"7", "a \"q\", b"});
    const ProgramRun run = Import(db, csv, "t");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(db.Read("t.xml"), expected.Text());
  }
}

// A value many pieces long makes the reader's buffer grow several times
// while the row is cut, its text kept in place each time: quoted or not,
// with doubled quotes or not, every byte of it and of the rows around it
// reads as it stands, into a new table and into an existing one.
TEST(CsvImport, AValueThatOutgrowsTheBufferReadsAsItStands) {
  std::string value(size_t{4} << 20, ' ');
  for (size_t i = 0; i < value.size(); ++i) value[i] = char('a' + i % 23);
  std::string quoted = value;
  for (size_t i = 0; i < quoted.size(); i += 100003) quoted[i] = '"';
  std::string doubled;
  for (char c : quoted) doubled += c == '"' ? "\"\"" : std::string(1, c);
  const struct {
    std::string field;
    std::string stored;
  } cases[] = {
      {value, value},
      {"\"" + value + ",\"", value + ","},
      {"\"" + doubled + "\"", quoted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.size());
    TempFolder db;
    const std::string csv = "n,t\r\n1,x\r\n2," + c.field + "\r\n3,y\r\n";
    TableFileBuilder expected(R"(<table fields="n,t" types="string,string">)");
    expected.Add({"1", "x"});
    expected.Add({"2", c.stored});
    expected.Add({"3", "y"});
    ProgramRun run = Import(db, csv, "t", {"--max-input", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(db.Read("t.xml"), expected.Text());
    run = Import(db, csv, "t", {"--max-input", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    expected.Add({"1", "x"});
    expected.Add({"2", c.stored});
    expected.Add({"3", "y"});
    ASSERT_EQ(db.Read("t.xml"), expected.Text());
  }
}

// Into an existing table the CSV is checked whole in a first pass, then
// read again as the records are written: a value refused in its last row,
// after megabytes of good ones, leaves every file as it was.
TEST(CsvImport, ARefusalLateInABigFileLeavesTheFolderAsItWas) {
  std::string good = "name,age\n";
  while (good.size() < (size_t{3} << 20)) good += "Somebody with a long name,42\n";
  const struct {
    std::string last;
    std::vector<std::string> more;
    std::string reason;
  } cases[] = {
      {"Ed,8.5\n",
       {},
       "column 2 (age): \"8.5\" is not a whole number, and age is an "
       "integer field"},
      {"Ed,<8\n", {}, "column 2 (age): the value holds \"<\", which a table cannot hold"},
      {"Ed\n", {}, " has 1 field, the first row 2"},
      {"\"Ed,8\n", {}, ": a quoted field is not closed"},
      {std::string(size_t{1} << 20, 'x') + "x,1\n",
       {"--max-input", "1"},
       ": a value holds more than 1 MiB, the limit of a value (--max-input MIB raises "
       "it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TempFolder db;
    db.Write("people.xml", PeopleTable());
    db.Write("people.xml.bak", "the backup of the change before\r\n");
    const ProgramRun run = Import(db, good + c.last, "people", c.more);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorvane: import refused, nothing written: row "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.reason + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(db.Entries(),
              (std::vector<std::string>{"in.csv", "people.xml", "people.xml.bak"}));
    EXPECT_EQ(db.Read("people.xml"), PeopleTable());
    EXPECT_EQ(db.Read("people.xml.bak"), "the backup of the change before\r\n");
  }
}

}  // namespace
}  // namespace qv::testing
