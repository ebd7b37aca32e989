// The three-way merge of a table file: records matched by id or by the
// whole record, merged field by field, ids both sides handed out given
// anew, conflicts written between marker lines that every statement
// passes over, and values kept as the engine reads them.
#include "engine/table_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog.h"
#include "engine/engine_fixture.h"
#include "engine/merge_markers.h"
#include "platform/errors.h"

namespace qv::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The percent sign stands where Header puts the last id. The id field is an autoinc one, so
// records of this table are matched by id.
constexpr const char* kPeople =
    R"(<table fields="id,name,city" types="autoinc,string,string" lastid="%">)";

// Puts last_id in place of the first percent sign, so Header(kPeople, 10) ends in lastid="10". A
// form without one comes back unchanged.
std::string Header(const char* form, int last_id) {
  std::string header = form;
  const size_t at = header.find('%');
  if (at != std::string::npos) header.replace(at, 1, std::to_string(last_id));
  return header;
}

std::string Table(const std::string& header, const Rows& rows) {
  TableFileBuilder table(header);
  for (const auto& row : rows) table.Add(row);
  return table.Text();
}

// Merge writes the three inputs and lets the merge write over ours.xml, so Merged and
// MergedHeaderLine show the result only after Merge has run. A second Merge in one test replaces
// all three inputs, and a test that needs the earlier result must read it first.
class TableMergeTest : public EngineTest {
 protected:
  MergeOutcome Merge(const std::string& base, const std::string& ours,
                     const std::string& theirs) {
    db_.Write("base.xml", base);
    db_.Write("ours.xml", ours);
    db_.Write("theirs.xml", theirs);
    // The last argument is the target. It is the same path as ours, so these tests also cover a
    // merge that reads and replaces one file.
    return MergeTables(db_.Path() + "base.xml", db_.Path() + "ours.xml",
                       db_.Path() + "theirs.xml", db_.Path() + "ours.xml");
  }
  // The records of the merged table as the engine reads them.
  Rows Merged() {
    TableScan scan(db_.Path() + "ours.xml");
    Rows rows;
    while (scan.Next()) rows.emplace_back(scan.Values().begin(), scan.Values().end());
    return rows;
  }
  std::string MergedHeaderLine() {
    const std::string text = db_.Read("ours.xml");
    // The header is the second line of the file: the first line end closes the prolog, and the two
    // added skip its CR and LF. Both line ends must be there for the substring to make sense.
    const size_t start = text.find("\r\n") + 2;
    return text.substr(start, text.find("\r\n", start) - start);
  }
};

struct KeyedCase {
  const char* what;
  // Where a conflict is expected, merged lists the records of both blocks one after the other,
  // because the scan passes over the marker lines between them.
  Rows base, ours, theirs, merged;
  int conflicts;
};

// Each case is a base of three records and what each side made of it.
TEST_F(TableMergeTest, RecordsMatchedByIdMergeFieldByField) {
  const Rows base = {{"0", "Ann", "Oslo"}, {"1", "Bob", "Rome"}, {"2", "Cy", "Porto"}};
  // In "one field to different values" only the city conflicts. Theirs alone changed Bob to Rob,
  // so that change goes into both blocks, giving Rob/Milan and Rob/Paris and a count of 1. A
  // record changed on one side and deleted on the other counts as a conflict too, but reads as the
  // one changed record.
  const KeyedCase cases[] = {
      {"other fields of one record",
       base,
       {{"0", "Anna", "Oslo"}, base[1], base[2]},
       {{"0", "Ann", "Bergen"}, base[1], base[2]},
       {{"0", "Anna", "Bergen"}, base[1], base[2]},
       0},
      {"one field to the same value on both",
       base,
       {base[0], {"1", "Bob", "Lima"}, base[2]},
       {base[0], {"1", "Bob", "Lima"}, base[2]},
       {base[0], {"1", "Bob", "Lima"}, base[2]},
       0},
      {"neighbouring records",
       base,
       {base[0], {"1", "Rob", "Rome"}, base[2]},
       {base[0], base[1], {"2", "Cy", "Faro"}},
       {base[0], {"1", "Rob", "Rome"}, {"2", "Cy", "Faro"}},
       0},
      {"deleted on one side, unchanged on the other",
       base,
       {base[0], base[2]},
       {base[0], base[1], {"2", "Cyd", "Porto"}},
       {base[0], {"2", "Cyd", "Porto"}},
       0},
      {"deleted on both sides",
       base,
       {base[0], base[2]},
       {base[0], base[2]},
       {base[0], base[2]},
       0},
      {"added on one side, after ours' records",
       base,
       {base[0], base[1], base[2], {"3", "Dana", "Lima"}},
       {base[1], base[2], {"4", "Emil", "Riga"}},
       {base[1], base[2], {"3", "Dana", "Lima"}, {"4", "Emil", "Riga"}},
       0},
      {"one field to different values",
       base,
       {base[0], {"1", "Bob", "Milan"}, base[2]},
       {base[0], {"1", "Rob", "Paris"}, base[2]},
       {base[0], {"1", "Rob", "Milan"}, {"1", "Rob", "Paris"}, base[2]},
       1},
      {"changed on one side, deleted on the other",
       base,
       {base[0], {"1", "Bob", "Milan"}, base[2]},
       {base[0], base[2]},
       {base[0], {"1", "Bob", "Milan"}, base[2]},
       1},
      {"deleted on one side, changed on the other",
       base,
       {base[0], base[2]},
       {base[0], {"1", "Bob", "Milan"}, base[2]},
       {base[0], {"1", "Bob", "Milan"}, base[2]},
       1},
  };
  for (const KeyedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The three headers carry last ids 2, 3 and 4 in every case, whatever ids the records have, so
    // the header check below does not depend on which records survive.
    const MergeOutcome outcome =
        Merge(Table(Header(kPeople, 2), c.base), Table(Header(kPeople, 3), c.ours),
              Table(Header(kPeople, 4), c.theirs));
    EXPECT_EQ(Merged(), c.merged);
    EXPECT_EQ(outcome.conflicts, c.conflicts);
    // No case adds the same id on both sides. The added records 3 and 4 differ in id, so both keep
    // theirs.
    EXPECT_TRUE(outcome.renumbered.empty());
    // Ids rise in all three inputs here, which is what lets the merge stream. The test with ids in
    // no order expects false.
    EXPECT_TRUE(outcome.streamed);
    // The merged header takes the highest last id, 4 from theirs, even where no record with that
    // id is left.
    EXPECT_EQ(MergedHeaderLine(), Header(kPeople, 4));
  }
}

// Both sides changed the city to Rome, which is agreement, so the marker names only the field
// name. The agreed city stands in both blocks, and each block is a whole record, so that either
// can be kept as it is.
TEST_F(TableMergeTest, ConflictMarkersSurroundBothBlocksAndNameTheFields) {
  const Rows base = {{"0", "Ann", "Oslo"}};
  const MergeOutcome outcome = Merge(Table(Header(kPeople, 0), base),
                                     Table(Header(kPeople, 0), {{"0", "Anna", "Rome"}}),
                                     Table(Header(kPeople, 0), {{"0", "Anne", "Rome"}}));
  EXPECT_EQ(outcome.conflicts, 1);
  EXPECT_EQ(
      db_.Read("ours.xml"),
      Crlf({kProlog, Header(kPeople, 0),
            "<<<<<<< ours (id 0: name changed on both sides)", "\t<record>",
            "\t\t<field>0</field>", "\t\t<field>Anna</field>", "\t\t<field>Rome</field>",
            "\t</record>", "=======", "\t<record>", "\t\t<field>0</field>",
            "\t\t<field>Anne</field>", "\t\t<field>Rome</field>", "\t</record>",
            ">>>>>>> theirs", "</table>"}));
}

// Both sides added an id 1 with different contents, so these are two people and not a conflict.
// Ours keeps 1, and theirs gets the number after the highest last id: 2 on both sides gives 3. The
// new id also becomes the header's last id.
TEST_F(TableMergeTest, IdsHandedOutOnBothSidesAreGivenAnewToTheirs) {
  const Rows base = {{"0", "Ann", "Oslo"}};
  const MergeOutcome outcome = Merge(
      Table(Header(kPeople, 0), base),
      Table(Header(kPeople, 2), {base[0], {"1", "Bob", "Rome"}, {"2", "Cy", "Porto"}}),
      Table(Header(kPeople, 2), {base[0], {"1", "Dana", "Lima"}, {"2", "Cy", "Porto"}}));
  // Id 2 was added alike on both sides: it is one record.
  EXPECT_EQ(
      Merged(),
      (Rows{base[0], {"1", "Bob", "Rome"}, {"2", "Cy", "Porto"}, {"3", "Dana", "Lima"}}));
  ASSERT_EQ(outcome.renumbered.size(), 1u);
  EXPECT_EQ(outcome.renumbered[0].old_id, "1");
  EXPECT_EQ(outcome.renumbered[0].new_id, 3);
  EXPECT_TRUE(outcome.Clean());
  EXPECT_EQ(MergedHeaderLine(), Header(kPeople, 3));
}

// The new id is counted from the headers and not from the records present. With last ids 0, 5 and
// 1 it is 6, although the highest id in a record is 1.
TEST_F(TableMergeTest, NewIdsComeAfterEveryIdEitherSideHandedOut) {
  // Ours handed out 5 and deleted it: a new id may not meet it again.
  const MergeOutcome outcome = Merge(Table(Header(kPeople, 0), {}),
                                     Table(Header(kPeople, 5), {{"1", "Bob", "Rome"}}),
                                     Table(Header(kPeople, 1), {{"1", "Dana", "Lima"}}));
  ASSERT_EQ(outcome.renumbered.size(), 1u);
  EXPECT_EQ(outcome.renumbered[0].new_id, 6);
  EXPECT_EQ(MergedHeaderLine(), Header(kPeople, 6));
  // A new id one digit longer than the lastid written at first.
  const MergeOutcome longer = Merge(Table(Header(kPeople, 8), {}),
                                    Table(Header(kPeople, 9), {{"9", "Bob", "Rome"}}),
                                    Table(Header(kPeople, 9), {{"9", "Dana", "Lima"}}));
  ASSERT_EQ(longer.renumbered.size(), 1u);
  EXPECT_EQ(longer.renumbered[0].new_id, 10);
  // The last id grows from "9" to "10", so the header line gets one character longer than in the
  // inputs. The records after it must still read whole, as the next check shows.
  EXPECT_EQ(MergedHeaderLine(), Header(kPeople, 10));
  EXPECT_EQ(Merged(), (Rows{{"9", "Bob", "Rome"}, {"10", "Dana", "Lima"}}));
  // Only the three inputs may remain in the folder: a merge leaves no working file of its own
  // behind.
  EXPECT_EQ(db_.Entries(),
            (std::vector<std::string>{"base.xml", "ours.xml", "theirs.xml"}));
}

// The result follows the order of ours. Bob is gone because ours deleted him and theirs left him
// alone, and id 0 takes Anna from ours and Bergen from theirs. Id 3 was added differently on both
// sides, so Emil moves to 4 and comes last.
TEST_F(TableMergeTest, IdsInNoOrderMergeAsIdsInOrderDo) {
  const Rows base = {{"2", "Cy", "Porto"}, {"0", "Ann", "Oslo"}, {"1", "Bob", "Rome"}};
  const MergeOutcome outcome = Merge(
      Table(Header(kPeople, 2), base),
      Table(Header(kPeople, 3), {{"3", "Dana", "Lima"}, base[0], {"0", "Anna", "Oslo"}}),
      Table(Header(kPeople, 3),
            {base[0], {"0", "Ann", "Bergen"}, base[2], {"3", "Emil", "Riga"}}));
  // Record 2 stands before 0 in the base, so the inputs cannot be walked side by side by rising
  // id.
  EXPECT_FALSE(outcome.streamed);
  EXPECT_EQ(Merged(), (Rows{{"3", "Dana", "Lima"},
                            base[0],
                            {"0", "Anna", "Bergen"},
                            {"4", "Emil", "Riga"}}));
}

// Without an id the copies of equal records are what counts. Red stands twice in the base and in
// ours but once in theirs, so one copy is removed and one stays. A changed record has nothing to
// tie it to its old form, so blue 3 counts as new and blue 2 as deleted.
TEST_F(TableMergeTest, KeylessTablesMatchWholeRecords) {
  const char* tags = R"(<table fields="tag,weight" types="string,integer">)";
  const Rows base = {{"red", "1"}, {"blue", "2"}, {"red", "1"}};
  const MergeOutcome outcome =
      Merge(Table(tags, base),
            Table(tags, {{"red", "1"}, {"blue", "3"}, {"red", "1"}, {"x", "0"}}),
            Table(tags, {{"red", "1"}, {"blue", "2"}, {"green", "5"}}));
  // Ours changed blue (a record removed and one added); theirs removed one
  // red and added green.
  EXPECT_EQ(Merged(), (Rows{{"red", "1"}, {"blue", "3"}, {"x", "0"}, {"green", "5"}}));
  EXPECT_TRUE(outcome.Clean());
  // A table without an autoinc field has no last id, and the merge must not add one.
  EXPECT_EQ(MergedHeaderLine(), tags);
}

// Theirs dropped the city field, so its records cannot be compared field by field with ours. The
// merge keeps the header and records of ours, leaves Zoe out of the rows, and reports the clash
// through fields_conflict.
TEST_F(TableMergeTest, OtherFieldsOnOneSideKeepOursWholeAndMarkTheTable) {
  const Rows base = {{"0", "Ann", "Oslo"}};
  const std::string remade =
      R"(<table fields="id,name" types="autoinc,string" lastid="0">)";
  const MergeOutcome outcome =
      Merge(Table(Header(kPeople, 0), base),
            Table(Header(kPeople, 1), {base[0], {"1", "Bob", "Rome"}}),
            Table(remade, {{"0", "Zoe"}}));
  EXPECT_TRUE(outcome.fields_conflict);
  EXPECT_FALSE(outcome.Clean());
  EXPECT_EQ(Merged(), (Rows{base[0], {"1", "Bob", "Rome"}}));
  EXPECT_EQ(MergedHeaderLine(), Header(kPeople, 1));
  // The lower half of the marker block describes the fields and types of theirs, so a reader of
  // the file can see what the other side wanted.
  EXPECT_NE(
      db_.Read("ours.xml").find("=======\r\nfields id,name types autoinc,string\r\n"),
      std::string::npos);
}

// Bytes above 127 and a lone CR inside or at the end of a value are data and must come through
// unchanged. Only CR and LF together end a line. Theirs' change to the last field of record 0 and
// ours' new record 1 merge without touching each other.
TEST_F(TableMergeTest, ValuesAreKeptAsTheEngineReadsThem) {
  const Rows base = {{"0", "Zo\xeb", "a\rb"}};
  // A value written as a<b reads as a, and stays a.
  Merge(Table(Header(kPeople, 0), base),
        Table(Header(kPeople, 1), {base[0], {"1", "x<y", "\xe9t\xe9\r"}}),
        Table(Header(kPeople, 0), {{"0", "Zo\xeb", "a\rb\xff"}}));
  EXPECT_EQ(Merged(), (Rows{{"0", "Zo\xeb", "a\rb\xff"}, {"1", "x", "\xe9t\xe9\r"}}));
}

TEST_F(TableMergeTest, MarkersLeftFromAnEarlierMergeKeepItFromBeingClean) {
  const Rows base = {{"0", "Ann", "Oslo"}};
  Merge(Table(Header(kPeople, 0), base),
        Table(Header(kPeople, 0), {{"0", "Ann", "Rome"}}),
        Table(Header(kPeople, 0), {{"0", "Ann", "Faro"}}));
  const std::string conflicted = db_.Read("ours.xml");
  // The conflicted text now goes in as ours, with two records of id 0. Both are kept along with
  // their markers, and the new record 1 from theirs is still added.
  const MergeOutcome again =
      Merge(Table(Header(kPeople, 0), base), conflicted,
            Table(Header(kPeople, 1), {base[0], {"1", "Bob", "Lima"}}));
  EXPECT_TRUE(again.old_markers);
  EXPECT_FALSE(again.Clean());
  EXPECT_EQ(Merged(),
            (Rows{{"0", "Ann", "Rome"}, {"0", "Ann", "Faro"}, {"1", "Bob", "Lima"}}));
}

// An empty base has no records, so id 0 counts as added on both sides. The contents differ, so
// ours keeps 0 and theirs becomes 1 instead of the two meeting in a conflict.
TEST_F(TableMergeTest, ABaseOfNoFileIsATableBothSidesMade) {
  Merge("", Table(Header(kPeople, 0), {{"0", "Ann", "Oslo"}}),
        Table(Header(kPeople, 0), {{"0", "Bob", "Rome"}}));
  EXPECT_EQ(Merged(), (Rows{{"0", "Ann", "Oslo"}, {"1", "Bob", "Rome"}}));
}

// Merge writes ours.xml itself before merging, so finding the same text after the throw shows that
// the failed merge wrote nothing there. A base path with no file is an error as well, unlike a
// base that is empty.
TEST_F(TableMergeTest, AFileThatIsNoTableLeavesTheTargetAsItWas) {
  const std::string ours = Table(Header(kPeople, 0), {{"0", "Ann", "Oslo"}});
  EXPECT_THROW(Merge(ours, ours, "just some text\r\n"), InOutError);
  EXPECT_EQ(db_.Read("ours.xml"), ours);
  EXPECT_THROW(MergeTables(db_.Path() + "missing.xml", db_.Path() + "ours.xml",
                           db_.Path() + "ours.xml", db_.Path() + "ours.xml"),
               InOutError);
  EXPECT_EQ(db_.Read("ours.xml"), ours);
}

// The marker lines are lines every statement passes over: the table with
// a conflict left in reads, changes and keeps them, and once a person
// keeps one block and removes the markers it is an ordinary table again.
TEST_F(TableMergeTest, AConflictedTableReadsAndChangesWithItsMarkers) {
  const Rows base = {{"0", "Ann", "Oslo"}, {"1", "Bob", "Rome"}};
  Merge(Table(Header(kPeople, 1), base),
        Table(Header(kPeople, 1), {{"0", "Ann", "Milan"}, base[1]}),
        Table(Header(kPeople, 1), {{"0", "Ann", "Paris"}, base[1]}));
  // Statements name a table by its file, so the merged file is renamed to be reached as people.
  std::rename((db_.Path() + "ours.xml").c_str(), (db_.Path() + "people.xml").c_str());
  auto markers = [&] {
    const std::string text = db_.Read("people.xml");
    int count = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
      // The search starts before the current CR, so it finds the end of the previous line. On the
      // first line it finds nothing, and npos plus one wraps to 0, which makes the line begin at
      // the start of the text.
      const size_t start = text.rfind("\n", at - 1);
      count += IsMergeMarkerLine(text.substr(start + 1, at - start - 1));
    }
    return count;
  };
  auto grid = Run("SELECT * FROM people");
  // RowCount includes the heading row: two blocks of id 0, Bob and the heading make 4. The counts
  // further down work the same way.
  EXPECT_EQ(grid->RowCount, 4);
  EXPECT_EQ(DescribeTable(db_.Path(), "people.xml", true).markers, true);
  // The changes run on one file in turn, each on what the last one left. The DELETE relies on the
  // first INSERT having been given id 2, the number after last id 1.
  for (const char* change : {"INSERT INTO people (name, city) VALUES ('Cy', 'Porto')",
                             "INSERT INTO people (name, city) VALUES ('Dana', 'Lima'); "
                             "INSERT INTO people (name, city) VALUES ('Emil', 'Riga')",
                             "UPDATE people SET city = 'Faro' WHERE id = 1",
                             "DELETE FROM people WHERE id = 2"}) {
    SCOPED_TRACE(change);
    Run(change);
    EXPECT_EQ(log_.LastError, "");
    // One conflict has three marker lines: the opening one, the separator and the closing one.
    EXPECT_EQ(markers(), 3);
  }
  EXPECT_EQ(Run("SELECT id FROM people WHERE id = 0")->RowCount, 3);

  // Resolved by hand: theirs' block kept, the markers and ours' removed.
  std::string text = db_.Read("people.xml");
  const size_t from = text.find("<<<<<<<");
  const size_t between = text.find("=======\r\n");
  // Cuts from the opening marker through the separator line, whose seven signs and line end make
  // the 9. That takes out the whole block of ours.
  text.erase(from, between + 9 - from);
  // The closing line is 16 bytes long: seven signs, a space, "theirs" and the line end.
  text.erase(text.find(">>>>>>> theirs\r\n"), 16);
  db_.Write("people.xml", text);
  EXPECT_EQ(markers(), 0);
  EXPECT_FALSE(DescribeTable(db_.Path(), "people.xml", true).markers);
  EXPECT_EQ(Message("UPDATE people SET name = 'Anne' WHERE city = 'Paris'"),
            "Command finished succesfully");
  // One record with id 0 is left, plus the heading row.
  EXPECT_EQ(Run("SELECT name FROM people WHERE id = 0")->RowCount, 2);
}

}  // namespace
}  // namespace qv::testing
