// A run of INSERTs into one table made in one pass must be invisible:
// every script here runs twice on the same files, once with batching and
// once statement by statement, and everything a caller can see must be
// the same: the script grid, the log, LastError and the cause lines, the
// change counts, the first failure, an error that ends the run, every
// file of the folder byte for byte (scratch files included), and what the
// one-step undo then puts back.
#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_fixture.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"

namespace qv {
namespace {

using testing::Crlf;
using testing::kProlog;
using testing::TableText;

// A table with no records yet. Its lastid of -1 fits the numbering BigPeopleTable uses, where ids
// start at 0 and lastid is the record count less one: 0 - 1 = -1.
const std::string kEmptyPeople =
    Crlf({kProlog,
          R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="-1">)",
          "</table>"});
// Two string fields, with neither an autoinc field nor a lastid, so cases built on it test INSERTs
// that have no id to hand out and no header number to move on.
const std::string kPlain =
    TableText(R"(<table fields="a,b" types="string,string">)", {{"1", "x"}, {"2", "y"}});

// One script with the files it starts from. Both runs of a case get the same bytes and the same
// script, so any difference between their reports comes from batching.
struct BatchCase {
  // Also the test's name in gtest, and Observe compares it with one literal to set up a hard link.
  // Renaming that case here alone would silently drop its link.
  const char* name;
  // File name and exact contents, written as they stand before each run. Line ends and missing
  // closing lines are part of what a case tests.
  std::vector<std::pair<std::string, std::string>> files;
  // Passed whole to a single Execute call. Statements in it may fail on purpose: an error does not
  // fail the test, it is recorded and must be the same in both runs.
  std::string script;
  // Whether some statements run in a batch. A table in another layout
  // takes the first INSERT alone; the table that one writes is plain, so
  // the INSERTs after it may batch.
  bool batches;
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it, a failure
// message would show the struct as a dump of raw bytes.
void PrintTo(const BatchCase& c, std::ostream* os) {
  *os << c.name;
}

// The flag `batches` follows from which INSERTs stand next to each other and from the table's
// layout. TwoTablesAlternating never has two neighbours on one table, so it is false;
// TwoTablesInRuns has three and then two, so it is true, with the names in mixed case.
// LastidNearTheLargestId starts at 2147483645, two below the largest signed 32-bit integer, and
// asks for four ids, so the run goes past that limit.
const std::vector<BatchCase>& Cases() {
  // Built once, on the first call, and kept for the whole program, so the returned reference stays
  // valid. It copies kEmptyPeople and kPlain, so the first call must come after those two are
  // initialised.
  static const std::vector<BatchCase> cases = {
      {"EmptyTable",
       {{"people.xml", kEmptyPeople}},
       "INSERT INTO people (name, age) VALUES ('Ann', 42);"
       "INSERT INTO people (name, age) VALUES ('Bob', 17);"
       "INSERT INTO people (name, age) VALUES ('Cy', 30);"
       "INSERT INTO people (age, name) VALUES (5, 'Di');",
       true},
      {"TableWithRecordsBothForms",
       {{"people.xml", testing::PeopleTable()}},
       "INSERT INTO people VALUES (99, 'Ed', 50);"
       "INSERT INTO people (name) VALUES (\"Fay\");"
       "insert into people values (1,,3);"
       "INSERT INTO people (name, age) VALUES ('New York', '');",
       true},
      {"FirstFieldNotAutoinc",
       {{"t.xml", kPlain}},
       "INSERT INTO t VALUES ('3', 'z'); INSERT INTO t (b, zz) VALUES (1, 2);"
       "INSERT INTO t (a) VALUES (1, 2, 3);",
       true},
      {"LastidWithAutoincNotFirst",
       {{"t.xml", TableText(R"(<table fields="a,n" types="string,autoinc" lastid="5">)",
                            {{"p", "5"}})}},
       "INSERT INTO t VALUES ('q', 0); INSERT INTO t VALUES ('r', 0);"
       "INSERT INTO t VALUES ('s', 0);",
       true},
      {"AutoincWithoutLastid",
       {{"t.xml", TableText(R"(<table fields="id,n" types="autoinc,string">)", {})}},
       "INSERT INTO t (n) VALUES ('a'); INSERT INTO t (n) VALUES ('b');",
       true},
      {"HeaderWithOtherAttributes",
       {{"people.xml",
         Crlf({kProlog,
               R"(<table  types="autoinc,string,integer" fields="id,name,age" )"
               R"(lastid="7" kind="x">)",
               "</table>"})}},
       "INSERT INTO people (name) VALUES ('a'); INSERT INTO people (name) VALUES ('b');"
       "INSERT INTO people (name) VALUES ('c');",
       true},
      {"ValuesErrorInTheMiddle",
       {{"people.xml", testing::PeopleTable()}},
       "INSERT INTO people (name) VALUES ('a'); INSERT INTO people (name) VALUES ('b');"
       "INSERT INTO people VALUES ('too few');"
       "INSERT INTO people (name) VALUES ('c'); INSERT INTO people (name) VALUES ('d');"
       "INSERT INTO people (name) VALUES ('e');",
       true},
      // A value its field cannot read refuses its statement, which writes
      // nothing; an id the engine replaces and an empty value are no such.
      {"RefusedValueInTheMiddle",
       {{"people.xml", testing::PeopleTable()}},
       "INSERT INTO people (name) VALUES ('a'); INSERT INTO people VALUES (x, 'b', 7);"
       "INSERT INTO people (name, age) VALUES ('c', \"abc\");"
       "INSERT INTO people (name, age) VALUES ('d', ''); INSERT INTO people (name) "
       "VALUES ('e'); INSERT INTO people VALUES (0, 'f', \"1.5\");",
       true},
      {"ValuesErrorTurnsLaterResults",
       {{"t.xml", kPlain}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO t VALUES "
       "(5);"
       "INSERT INTO t VALUES (6, 7); INSERT INTO t VALUES (8, 9); INSERT INTO t VALUES;"
       "INSERT INTO t VALUES (10, 11);",
       true},
      {"UnknownColumn",
       {{"people.xml", testing::PeopleTable()}, {"t.xml", kPlain}},
       "INSERT INTO people (nme, age) VALUES ('Q', 3);"
       "INSERT INTO people (name, agee) VALUES ('R', 4);"
       "INSERT INTO t (zz, b) VALUES ('S', 5); INSERT INTO t (zz, b) VALUES ('T', 6);",
       true},
      {"FailingStatementBetweenRuns",
       {{"t.xml", kPlain}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4);"
       "INSERT INTO missing VALUES (0, 0);"
       "INSERT INTO t VALUES (5, 6); INSERT INTO t VALUES (7, 8);",
       true},
      {"ErrorBeforeTheRun",
       {{"t.xml", kPlain}, {"people.xml", testing::PeopleTable()}},
       "foo bar; INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4);"
       "INSERT INTO people (name) VALUES ('a'); INSERT INTO people (name) VALUES ('b');",
       true},
      {"NoClosingLine",
       {{"t.xml", Crlf({kProlog, R"(<table fields="a,b" types="string,string">)"})}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO t VALUES "
       "(5, 6);",
       false},
      {"CutShortLastBlock",
       {{"t.xml", Crlf({kProlog, R"(<table fields="a,b" types="string,string">)",
                        "\t<record>", "\t\t<field>1</field>", "</table>"})}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO t VALUES "
       "(5, 6);",
       true},
      {"TwoClosingLines",
       {{"t.xml", kPlain + "</table>\r\n"}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO t VALUES "
       "(5, 6);",
       false},
      {"LinesEndedByLfAlone",
       {{"t.xml",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\n"
         "<table fields=\"a,b\" types=\"string,string\">\n\t<record>\n"
         "\t\t<field>1</field>\n\t\t<field>2</field>\n\t</record>\n</table>\n"}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO t VALUES "
       "(5, 6);",
       true},
      {"TwoTablesAlternating",
       {{"t.xml", kPlain}, {"people.xml", testing::PeopleTable()}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO people (name) VALUES ('a');"
       "INSERT INTO t VALUES (3, 4); INSERT INTO people (name) VALUES ('b');",
       false},
      {"TwoTablesInRuns",
       {{"t.xml", kPlain}, {"people.xml", testing::PeopleTable()}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO T VALUES "
       "(5, 6);"
       "INSERT INTO People (name) VALUES ('a'); INSERT INTO PEOPLE (name) VALUES ('b');",
       true},
      {"SelectInBetween",
       {{"people.xml", testing::PeopleTable()}},
       "INSERT INTO people (name) VALUES ('a'); INSERT INTO people (name) VALUES ('b');"
       "SELECT * FROM people WHERE age > 20;"
       "INSERT INTO people (name) VALUES ('c'); INSERT INTO people (name) VALUES ('d');",
       true},
      {"LastidNearTheLargestId",
       {{"people.xml",
         TableText(R"(<table fields="id,name,age" types="autoinc,string,integer" )"
                   R"(lastid="2147483645">)",
                   {{"2147483645", "Ann", "42"}})}},
       "INSERT INTO people (name) VALUES ('a'); INSERT INTO people (name) VALUES ('b');"
       "INSERT INTO people (name) VALUES ('c'); INSERT INTO people (name) VALUES ('d');",
       true},
      {"ValuesThatReadBackAsTableLines",
       {{"t.xml", kPlain}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (\"line\r\nbreak\", "
       "\"cr\ralone\", 0);"
       "INSERT INTO t VALUES (\"c</record>d\", \"a</table>b\", 0);"
       "INSERT INTO t VALUES (\"x<table\", 'y'); INSERT INTO t VALUES (5, 6);",
       true},
      {"StatementCutShortEndsTheRun",
       {{"t.xml", kPlain}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4); INSERT INTO t VALUES "
       "(5, 6);"
       "INSERT INTO; INSERT INTO t VALUES (7, 8);",
       true},
      {"BackupOfAFailedPassLeftLinked",
       {{"t.xml", kPlain}},
       "INSERT INTO t VALUES (1, 2); INSERT INTO t VALUES (3, 4);",
       true},
  };
  return cases;
}

class InsertBatchTest : public testing::EngineTest,
                        public ::testing::WithParamInterface<BatchCase> {
 protected:
  // The batching switch is global to the process, not part of the fixture. Setting it back here
  // covers a test body that is left early, which would otherwise pass its setting on to the tests
  // that follow.
  void TearDown() override {
    SetInsertBatching(true);
    testing::EngineTest::TearDown();
  }

  // Everything a run of the case's script leaves, as text; `syncs` gets
  // how many files and folders it put on disk.
  std::string Observe(bool batching, int64_t& syncs) {
    const BatchCase& c = GetParam();
    // A fresh folder for each call, separate from the fixture's db_, so the second run cannot see
    // tables, backups or scratch files of the first.
    testing::TempFolder db;
    for (const auto& [name, bytes] : c.files) db.Write(name, bytes);
    // Makes the backup a second name for the table file itself, the state a change leaves when its
    // last rename fails. It is done here because `files` can only describe separate files.
    if (std::string(c.name) == "BackupOfAFailedPassLeftLinked")
      ::link((db.Path() + "t.xml").c_str(), (db.Path() + "t.xml.bak").c_str());
    // Both runs write to the fixture's one log, so it is emptied first. Otherwise lines and errors
    // of the first run would turn up in the second report and the comparison would fail for no
    // real reason.
    log_.Clear();
    log_.LastError.clear();
    log_.StartRun();
    SetInsertBatching(batching);
    TStrGrid grid;
    grid.DataBasePath = db.Path();
    std::string out;
    {
      // Only counts operations here; nothing is made to fail. The scope is closed before the
      // report reads the folder and makes the undo, so those file operations are not counted as
      // the script's.
      fault::Scope scope;
      fault::StartCounting();
      // An exception that ends the run is itself an observed result. Its text goes into the
      // report, and the grid, log and files are still recorded as they stood at that moment.
      try {
        grid.Execute(c.script);
      } catch (const std::exception& e) {
        out += std::string("ended by: ") + e.what() + "\n";
      }
      fault::Stop();
      // Handed back separately and kept out of the text, because it is the one figure that is
      // expected to differ between the two runs.
      syncs = fault::Count(fault::Op::kSync);
    }
    SetInsertBatching(true);
    // The shape is written as well as the items, since the same six items could fill a 2x3 or a
    // 3x2 grid.
    out += "grid " + std::to_string(grid.ColCount) + "x" + std::to_string(grid.RowCount) +
           ":";
    // Brackets mark where each item begins and ends, so an empty item shows as [] and cannot be
    // mistaken for a missing one.
    for (const std::string& item : testing::Items(grid)) out += " [" + item + "]";
    out += "\nlog:\n";
    // Log lines begin with the time, which differs between runs. The stamp and the one character
    // after it are cut off, which needs each entry to be at least that long: substr throws
    // std::out_of_range on a shorter one.
    const size_t stamp = LogTimeStamp().size() + 1;
    for (int i = 0; i < log_.Count(); ++i) out += log_.Get(i).substr(stamp) + "\n";
    out += "last error: " + log_.LastError + "\ncauses:\n";
    for (const std::string& cause : log_.RunCauses()) out += cause + "\n";
    out += "notes:\n";
    for (const Note& note : grid.Notes) {
      out += note.text;
      // Word spans are written half open: a word of three characters at the start of the text
      // gives [0,3).
      for (const TextSpan& w : note.words)
        out += " [" + std::to_string(w.begin) + "," + std::to_string(w.end) + ")";
      out += "\n";
    }
    out += "changes:";
    for (const auto& s : grid.StatementChanges)
      out += " " + std::to_string(s.added) + "/" + std::to_string(s.removed) + "/" +
             std::to_string(s.changed);
    out += "\nfirst failure: ";
    if (grid.FirstFailure)
      out += std::to_string(grid.FirstFailure->number) + " " +
             std::to_string(grid.FirstFailure->begin) + "-" +
             std::to_string(grid.FirstFailure->end) + " " + grid.FirstFailureError;
    // File identities differ between two folders, so their values cannot be compared. Only whether
    // each one is set, and whether table and backup are the same file, goes into the report.
    out += "\ntable " + grid.TableFile + " backup " + grid.BackupFile +
           " identities: " + (grid.TableLeft ? "table " : "") +
           (grid.BackupLeft ? "backup " : "") +
           (grid.TableLeft && grid.TableLeft == grid.BackupLeft ? "same" : "") + "\n";
    // Taken before the undo, which changes the folder. The report thus holds both states, and a
    // wrong backup shows even if the undo is not made.
    out += Files(db);
    // The one-step undo, as the dataset makes it.
    if (!grid.BackupFile.empty() && grid.TableLeft &&
        IdentifyFile(db.Path() + grid.TableFile) == grid.TableLeft &&
        IdentifyFile(db.Path() + grid.BackupFile) == grid.BackupLeft) {
      // Reached only when both names still stand for the files the run left. The rename replaces
      // the table, so the listing after it shows the backup's contents under the table's name.
      RenameFile(db.Path() + grid.BackupFile, db.Path() + grid.TableFile);
      out += "after the undo:\n" + Files(db);
    } else {
      out += "no undo\n";
    }
    // The two runs use two folders.
    for (size_t at = out.find(db.Path()); at != std::string::npos;
         at = out.find(db.Path(), at))
      out.replace(at, db.Path().size(), "<folder>/");
    return out;
  }

  // Lists whatever the folder holds, not just the tables, so a leftover scratch file makes the
  // reports differ. Comparing two folders relies on Entries() giving equal sets of names in the
  // same order.
  static std::string Files(const testing::TempFolder& db) {
    std::string out;
    for (const std::string& name : db.Entries())
      out += "== " + name + "\n" + db.Read(name) + "\n";
    return out;
  }
};

// Equal reports alone would prove little, since they would also be equal if batching never took
// place. The sync counts settle that: fewer when the case should batch, exactly as many when it
// should not.
TEST_P(InsertBatchTest, GivesWhatRunningOneByOneGives) {
  int64_t batched_syncs = 0, single_syncs = 0;
  const std::string one_by_one = Observe(false, single_syncs);
  const std::string batched = Observe(true, batched_syncs);
  EXPECT_EQ(batched, one_by_one);
  // A batch puts fewer files on disk than its statements one by one.
  if (GetParam().batches)
    EXPECT_LT(batched_syncs, single_syncs);
  else
    EXPECT_EQ(batched_syncs, single_syncs);
}

// The lambda names each test after its case. gtest accepts only letters, digits and underscores
// there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Scripts, InsertBatchTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A fixture without a parameter, since the test below builds its own script and should run once,
// not once per case.
class InsertRunTest : public testing::EngineTest {};

// Many statements: a table that grows by hundreds of records in one run.
TEST_F(InsertRunTest, HundredsOfInsertsGiveWhatOneByOneGives) {
  std::string script;
  for (int i = 0; i < 200; ++i)
    script += "INSERT INTO people (name, age) VALUES ('n" + std::to_string(i) + "', " +
              std::to_string(i % 90) + ");\n";
  std::string tables[2], backups[2], grids[2];
  // Pass 0 runs statement by statement and gives the expected results; pass 1 runs with batching.
  // Index 0 of each array is therefore the reference.
  for (int pass = 0; pass < 2; ++pass) {
    // Both passes share db_, so the table is put back to empty first; otherwise pass 1 would add
    // its 200 records to those of pass 0.
    db_.Write("people.xml", kEmptyPeople);
    SetInsertBatching(pass == 1);
    auto grid = Run(script);
    SetInsertBatching(true);
    tables[pass] = db_.Read("people.xml");
    backups[pass] = db_.Read("people.xml.bak");
    for (const std::string& item : testing::Items(*grid)) grids[pass] += item + "\n";
  }
  EXPECT_EQ(tables[1], tables[0]);
  // One by one, each INSERT leaves the table before it as the backup, so after 200 of them it
  // holds 199 records, up to n198. A batch must leave that same file, not the empty table it
  // started from.
  EXPECT_EQ(backups[1], backups[0]);
  EXPECT_EQ(grids[1], grids[0]);
}

}  // namespace
}  // namespace qv
