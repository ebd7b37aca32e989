// The cursor over a run's records: the get modes at both ends, record
// numbers, bookmarks, and text a view stores into the record buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "platform/errors.h"

namespace qv::testing {
namespace {

class CursorTest : public QuorvaneTest {
 protected:
  void SetUp() override {
    db_.Write("people.xml", PeopleTable());
    Run("SELECT * FROM people");
  }
  // Puts the component's cursor on `row`: -1 before the first record, 3
  // after the last.
  void Place(int row) {
    if (row < 0) {
      Probe(*ds_).InternalFirst();
    } else if (row >= ds_->RecordCount()) {
      Probe(*ds_).InternalLast();
    } else {
      ds_->SetRecNo(row + 1);
    }
  }
  std::string Name() { return ds_->FieldByName("name").AsString(); }
};

TEST_F(CursorTest, GetRecordAtBothEnds) {
  struct Case {
    int from;
    TGetMode mode;
    TGetResult result;
    int cursor;        // afterwards
    std::string name;  // in the buffer on OK
  };
  const Case cases[] = {
      {-1, TGetMode::gmNext, TGetResult::grOK, 0, "Ann"},
      {3, TGetMode::gmPrior, TGetResult::grOK, 2, "Cy"},
      {2, TGetMode::gmNext, TGetResult::grEOF, 2, ""},
      {0, TGetMode::gmPrior, TGetResult::grBOF, 0, ""},
      {1, TGetMode::gmCurrent, TGetResult::grOK, 1, "bob"},
      {1, TGetMode::gmNext, TGetResult::grOK, 2, "Cy"},
      {-1, TGetMode::gmCurrent, TGetResult::grError, -1, ""},
      {3, TGetMode::gmCurrent, TGetResult::grError, 3, ""},
      {-1, TGetMode::gmPrior, TGetResult::grBOF, -1, ""},
      {3, TGetMode::gmNext, TGetResult::grEOF, 3, ""},
  };
  TRecordBuffer buffer = Probe(*ds_).AllocRecordBuffer();
  for (const Case& c : cases) {
    Place(c.from);
    std::memset(buffer, 0, static_cast<size_t>(Probe(*ds_).RecordBufferSize()));
    EXPECT_EQ(Probe(*ds_).GetRecord(buffer, c.mode, false), c.result)
        << c.from << " mode " << static_cast<int>(c.mode);
    EXPECT_EQ(Probe(*ds_).CurrentRecord(), c.cursor)
        << c.from << " mode " << static_cast<int>(c.mode);
    // Slot of "name" starts at 2 (id is 2 wide) and is 4 wide.
    EXPECT_EQ(std::string(buffer + 2, strnlen(buffer + 2, 4)), c.name);
  }
  Probe(*ds_).FreeRecordBuffer(buffer);
}

TEST_F(CursorTest, OnlyACheckedCurrentFetchOutsideTheRecordsRaises) {
  TRecordBuffer buffer = Probe(*ds_).AllocRecordBuffer();
  Probe(*ds_).InternalFirst();
  try {
    Probe(*ds_).GetRecord(buffer, TGetMode::gmCurrent, true);
    ADD_FAILURE() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "No Records");
  }
  EXPECT_NO_THROW(Probe(*ds_).GetRecord(buffer, TGetMode::gmPrior, true));
  Probe(*ds_).InternalLast();
  EXPECT_NO_THROW(Probe(*ds_).GetRecord(buffer, TGetMode::gmNext, true));
  Probe(*ds_).FreeRecordBuffer(buffer);
}

TEST_F(CursorTest, RecordNumbers) {
  struct Case {
    int start;  // record number set first
    int set;
    int recno;  // afterwards
    std::string name;
  };
  const Case cases[] = {
      {1, 3, 3, "Cy"},    // RecordCount: the last record
      {2, 4, 2, "bob"},   // past RecordCount: ignored
      {2, -1, 2, "bob"},  // negative: ignored
      {3, 0, 1, "Ann"},   // 0: the first record
      {1, 2, 2, "bob"},
  };
  for (const Case& c : cases) {
    ds_->SetRecNo(c.start);
    ds_->SetRecNo(c.set);
    EXPECT_EQ(ds_->RecNo(), c.recno) << c.start << " -> " << c.set;
    EXPECT_EQ(Name(), c.name) << c.start << " -> " << c.set;
  }
  ds_->Last();
  EXPECT_EQ(ds_->RecNo(), 3);
  ds_->Prior();
  EXPECT_EQ(ds_->RecNo(), 2);
}

TEST_F(CursorTest, TheCursorStandsBeforeTheFirstRecordAfterInternalOpen) {
  struct Case {
    std::string sql;
    int recno;
  };
  for (const Case& c : {Case{"SELECT * FROM people", 1}, Case{"", 0}}) {
    TQuorvane raw(nullptr, home_.Path());
    raw.DataBase = db_.Path();
    raw.Sql = c.sql;
    Probe(raw).InternalOpen();
    EXPECT_EQ(Probe(raw).CurrentRecord(), -1) << c.sql;
    EXPECT_EQ(raw.GetRecNo(), c.recno) << c.sql;
    Probe(raw).InternalClose();
  }
}

TEST_F(CursorTest, BookmarksFindTheirRowByTag) {
  ds_->SetRecNo(2);
  TBookmark mark = ds_->GetBookmark();
  ASSERT_EQ(mark.size(), 4u);
  int32_t tag;
  std::memcpy(&tag, mark.data(), 4);
  EXPECT_EQ(tag, 2);
  ds_->Last();
  ds_->GotoBookmark(mark);
  EXPECT_EQ(Probe(*ds_).CurrentRecord(), 1);
  EXPECT_EQ(Name(), "bob");

  // A tag no record carries: past RecordCount, or 0, which every cell but
  // a row's first one has.
  for (int32_t unknown : {4, 0, -1}) {
    ds_->SetRecNo(3);
    TBookmark bad(4);
    std::memcpy(bad.data(), &unknown, 4);
    try {
      ds_->GotoBookmark(bad);
      ADD_FAILURE() << unknown << " found";
    } catch (const DatabaseError& e) {
      EXPECT_STREQ(e.what(), "Bookmark not found");
    }
    EXPECT_EQ(Probe(*ds_).CurrentRecord(), 2) << unknown;
    EXPECT_EQ(Name(), "Cy") << unknown;
  }
}

TEST_F(CursorTest, AMessageGridHasNoRecordBeyondItsMessage) {
  Run("foo bar");  // cells: the message, then the item outside the grid
  for (int32_t unknown : {0, 2}) {
    EXPECT_THROW(Probe(*ds_).InternalGotoBookmark(&unknown), DatabaseError) << unknown;
    EXPECT_EQ(Probe(*ds_).CurrentRecord(), 0);
  }
  const int32_t first = 1;
  Probe(*ds_).InternalGotoBookmark(&first);
  EXPECT_EQ(Probe(*ds_).CurrentRecord(), 0);
}

class FieldListener : public DataSetListener {
 public:
  std::vector<std::string> changed;
  void FieldChanged(TDataSet&, TField& f) override { changed.push_back(f.FieldName()); }
};

TEST_F(CursorTest, StoredTextStaysInTheRecordBuffer) {
  const std::string before = db_.Read("people.xml");
  FieldListener view;
  ds_->AddListener(&view);
  ds_->SetRecNo(2);
  const TBookmark mark = ds_->GetBookmark();
  ds_->FieldByName("name").SetAsString("Alexandra");  // cut to the slot's 4
  EXPECT_EQ(Name(), "Alex");
  EXPECT_EQ(ds_->Fields(0).AsString(), "1");
  EXPECT_EQ(ds_->Fields(2).AsString(), "17");
  EXPECT_EQ(ds_->GetBookmark(), mark);
  ds_->FieldByName("name").SetAsString("Al");  // shorter: a NUL ends it
  EXPECT_EQ(Name(), "Al");
  EXPECT_EQ(ds_->Fields(2).AsString(), "17");
  EXPECT_EQ(view.changed, (std::vector<std::string>{"name", "name"}));

  Probe(*ds_).InternalPost();
  ds_->SetRecNo(2);  // fetched anew from the grid
  EXPECT_EQ(Name(), "bob");
  EXPECT_EQ(db_.Read("people.xml"), before);
  ds_->RemoveListener(&view);
}

// Moves by the largest distances stop at the ends, without overflowing.
TEST_F(QuorvaneTest, MovesByTheLargestDistancesStopAtTheEnds) {
  db_.Write("people.xml", PeopleTable());
  Run("SELECT name FROM people");
  ds_->SetRecNo(2);
  EXPECT_EQ(ds_->MoveBy(INT_MIN), -1);
  EXPECT_TRUE(ds_->Bof());
  EXPECT_EQ(ds_->RecNo(), 1);
  EXPECT_EQ(ds_->MoveBy(INT_MAX), 2);
  EXPECT_TRUE(ds_->Eof());
  EXPECT_EQ(ds_->Fields(0).AsString(), "Cy");
}

}  // namespace
}  // namespace qv::testing
