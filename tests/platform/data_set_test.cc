// The dataset base, driven by a small in-memory descendant that records
// the protocol calls it receives: opening and closing order, failed opens,
// field creation, cursor moves, bookmarks, resync and the listeners.
#include "platform/data_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/fake_data_set.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

using testing::FakeDataSet;

// A FakeDataSet over a few in-memory rows is opened, moved and closed, and the tests compare its
// log of protocol calls, its flags and the record it shows with what is expected. A test clears
// the log to look at later calls alone, while internal_closes and live_buffers show whether a
// failed or repeated open left anything behind. Some tests shift the fake's cursor or set its fail
// flags to reach the paths for lost records and errors. Listener turns each notice into text, so
// that one comparison checks both order and number.
class Listener : public DataSetListener {
 public:
  std::vector<std::string> heard;
  void DataSetOpened(TDataSet&) override { heard.push_back("opened"); }
  void DataSetClosed(TDataSet& d) override {
    heard.push_back(std::string("closed active=") + (d.Active() ? "yes" : "no"));
  }
  void DataSetScrolled(TDataSet&) override { heard.push_back("scrolled"); }
  void FieldChanged(TDataSet&, TField& f) override {
    heard.push_back("field " + f.FieldName());
  }
};

// The ids equal the record numbers, so the id shown tells where a move landed. Record 3 has an
// empty name.
Rows FiveRows() {
  return {{"1", "Ann"}, {"2", "Bob"}, {"3", ""}, {"4", "Dee"}, {"5", "Eve"}};
}

std::string Current(FakeDataSet& d) {
  return d.Fields(0).AsString();
}

TEST(DataSetTest, OpenMakesDefaultFieldsThenBuffersThenFetchesTheFirstRecord) {
  FakeDataSet d({"id", "name"}, FiveRows());
  d.Open();
  EXPECT_EQ(d.calls, (std::vector<std::string>{"InternalOpen default=yes", "Alloc",
                                               "Alloc", "InternalFirst", "GetRecord 1"}));
  EXPECT_TRUE(d.Active());
  EXPECT_TRUE(d.Bof());
  EXPECT_FALSE(d.Eof());
  ASSERT_EQ(d.FieldCount(), 2);
  EXPECT_EQ(d.Fields(1).FieldName(), "name");
  // Fields counts from 0 and FieldNo from 1, so the second field is Fields(1) with number 2.
  EXPECT_EQ(d.Fields(1).FieldNo(), 2);
  EXPECT_EQ(d.Fields(1).Size(), FakeDataSet::kSlot);
  EXPECT_EQ(d.FieldByName("NAME").AsString(), "Ann");
  // FindField answers an unknown name with null, where FieldByName raises.
  EXPECT_EQ(d.FindField("nope"), nullptr);
  EXPECT_THROW(d.FieldByName("nope"), DatabaseError);
  EXPECT_THROW(d.Fields(2), ListIndexError);

  d.calls.clear();
  d.Open();  // already open: nothing happens
  EXPECT_TRUE(d.calls.empty());

  d.Close();
  EXPECT_FALSE(d.Active());
  EXPECT_EQ(d.FieldCount(), 0);
  EXPECT_EQ(d.live_buffers, 0);
  // Closing undoes opening in reverse: both buffers are freed while the descendant is still open,
  // and InternalClose comes last.
  EXPECT_EQ(d.calls, (std::vector<std::string>{"Free", "Free", "InternalClose"}));
  EXPECT_EQ(d.ActiveBuffer(), nullptr);
  d.Close();  // closed: nothing happens
  EXPECT_EQ(d.internal_closes, 1);
}

TEST(DataSetTest, WalksForwardAndBackward) {
  FakeDataSet d({"id", "name"}, FiveRows());
  d.Open();
  std::vector<std::string> seen;
  // Eof turns true when Next finds no further record, not on reaching the last one. The loop
  // therefore sees record 5 once and ends with it still shown.
  for (d.First(); !d.Eof(); d.Next()) seen.push_back(Current(d));
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Current(d), "5");  // Eof stays on the last record
  d.Next();
  EXPECT_EQ(Current(d), "5");

  seen.clear();
  for (d.Last(); !d.Bof(); d.Prior()) seen.push_back(Current(d));
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  EXPECT_EQ(Current(d), "1");
}

TEST(DataSetTest, MoveByStopsAtEitherEnd) {
  struct Case {
    int from;  // record number to start on
    int distance;
    int moved;
    std::string lands;
    bool bof, eof;
  };
  // The result is the distance really moved, with its sign: from 4, a move by -9 gives -3. A flag
  // is set only when the move tries to pass an end: 5 by -4 lands exactly on record 1 and leaves
  // Bof false, while 4 by -9 lands there too and sets it.
  const Case cases[] = {
      {1, 2, 2, "3", false, false},   {1, 9, 4, "5", false, true},
      {5, -4, -4, "1", false, false}, {4, -9, -3, "1", true, false},
      {3, 0, 0, "3", false, false},
  };
  for (const Case& c : cases) {
    FakeDataSet d({"id"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    d.Open();
    d.SetRecNo(c.from);
    EXPECT_EQ(d.MoveBy(c.distance), c.moved) << c.from << " " << c.distance;
    EXPECT_EQ(Current(d), c.lands) << c.from << " " << c.distance;
    EXPECT_EQ(d.Bof(), c.bof) << c.from << " " << c.distance;
    EXPECT_EQ(d.Eof(), c.eof) << c.from << " " << c.distance;
  }
}

TEST(DataSetTest, RelativeMovesStartFromTheRecordShown) {
  FakeDataSet d({"id"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
  d.Open();
  d.Next();
  // The cursor counts from 0, so this is record 5 while record 2 is shown. Unless Next first sets
  // the cursor back to the record shown, it would run off the end instead of reaching 3.
  d.cursor = 4;  // the descendant's cursor wandered off
  d.calls.clear();
  d.Next();
  EXPECT_EQ(d.calls.front(), "InternalSetToRecord");
  EXPECT_EQ(Current(d), "3");
  EXPECT_EQ(d.RecNo(), 3);
}

TEST(DataSetTest, AnEmptyDataSetOpensAtBothEnds) {
  FakeDataSet d({"id"}, {});
  d.Open();
  EXPECT_TRUE(d.Active());
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_TRUE(d.Bof());
  EXPECT_TRUE(d.Eof());
  EXPECT_TRUE(d.Fields(0).IsNull());
  EXPECT_EQ(Current(d), "");
  EXPECT_TRUE(d.GetBookmark().empty());
  EXPECT_THROW(d.Fields(0).SetAsString("x"), DatabaseError);
  d.Next();
  d.Last();
  // Moves on an open but empty dataset raise nothing and report a distance of 0; on a closed one
  // they raise.
  EXPECT_EQ(d.MoveBy(3), 0);
  EXPECT_TRUE(d.Eof());
}

TEST(DataSetTest, AFailedOpenClosesAgainAndPassesTheErrorOn) {
  FakeDataSet d({"id"}, FiveRows());
  d.fail_open = true;
  d.fail_close = true;  // a second failure does not hide the first
  EXPECT_THROW(d.Open(), ConvertError);
  EXPECT_FALSE(d.Active());
  // InternalClose is called even though InternalOpen itself failed, so a descendant must be able
  // to close when only half opened.
  EXPECT_EQ(d.internal_closes, 1);
  EXPECT_EQ(d.FieldCount(), 0);
  EXPECT_EQ(d.live_buffers, 0);

  d.fail_open = false;
  d.fail_close = false;
  d.fail_fetch = true;  // the failure comes after the buffers were made
  EXPECT_THROW(d.Open(), InOutError);
  EXPECT_FALSE(d.Active());
  // The count runs on over both failed opens, one close for each.
  EXPECT_EQ(d.internal_closes, 2);
  EXPECT_EQ(d.live_buffers, 0);
  EXPECT_EQ(d.ActiveBuffer(), nullptr);

  d.fail_fetch = false;
  // The same object opens normally once the faults are gone, so a failed open leaves nothing
  // behind that blocks the next.
  d.Open();
  EXPECT_EQ(Current(d), "1");
}

TEST(DataSetTest, CreateFieldsRefusesEmptyAndRepeatedNames) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> error;
  };
  // The error quotes the later spelling, nAME and not Name, and the number of an empty field
  // counts from 1.
  const Case cases[] = {
      {{"id", "name"}, std::nullopt},
      {{"id", "id"}, "Duplicate field name 'id'"},
      {{"id", "Name", "nAME"}, "Duplicate field name 'nAME'"},
      {{"id", ""}, "Field 2 has an empty name"},
      // Only a-z are folded: these are two names.
      {{"\xe9t\xe9", "\xc9T\xc9"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> row(c.names.size(), "v");
    FakeDataSet d(c.names, {row});
    if (!c.error) {
      d.Open();
      EXPECT_EQ(d.FieldCount(), static_cast<int>(c.names.size()));
      continue;
    }
    try {
      d.Open();
      ADD_FAILURE() << "opened with " << *c.error;
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.what(), *c.error);
    }
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(d.internal_closes, 1);
    EXPECT_EQ(d.FieldCount(), 0);
    EXPECT_EQ(d.live_buffers, 0);
  }
}

TEST(DataSetTest, BookmarksReturnToTheirRecord) {
  FakeDataSet d({"id"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
  d.Open();
  d.MoveBy(2);
  TBookmark mark = d.GetBookmark();
  ASSERT_EQ(mark.size(), 4u);
  d.Last();
  d.GotoBookmark(mark);
  EXPECT_EQ(Current(d), "3");
  EXPECT_FALSE(d.Eof());

  d.GotoBookmark({});  // no bookmark: nothing happens
  EXPECT_EQ(Current(d), "3");
  // Two bytes instead of four are refused for their size; the next bookmark has the right size but
  // belongs to no record. Neither attempt may move the record shown.
  EXPECT_THROW(d.GotoBookmark({1, 0}), DatabaseError);
  TBookmark unknown = {9, 0, 0, 0};
  EXPECT_THROW(d.GotoBookmark(unknown), DatabaseError);
  EXPECT_EQ(Current(d), "3");
}

TEST(DataSetTest, ResyncFallsBackToTheNextThenThePriorRecord) {
  struct Case {
    int cursor;
    std::string lands;
  };
  // -1 has no current record: the next is the first. 5 is past the end:
  // no current, no next, the prior is the last.
  const Case cases[] = {{2, "3"}, {-1, "1"}, {5, "5"}};
  for (const Case& c : cases) {
    FakeDataSet d({"id"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    d.Open();
    // The cursor counts from 0, so 2 is the third record, still there to be read again. The
    // dataset learns of the shift only through Resync.
    d.cursor = c.cursor;
    d.Resync();
    EXPECT_EQ(Current(d), c.lands) << c.cursor;
    EXPECT_FALSE(d.IsEmpty());
  }
}

TEST(DataSetTest, CursorOperationsOnAClosedDataSetRaise) {
  FakeDataSet d({"id"}, FiveRows());
  EXPECT_THROW(d.First(), DatabaseError);
  EXPECT_THROW(d.Next(), DatabaseError);
  EXPECT_THROW(d.MoveBy(1), DatabaseError);
  // The bookmark has the proper size of four bytes, so the error comes from the closed dataset and
  // not from a malformed bookmark.
  EXPECT_THROW(d.GotoBookmark({1, 0, 0, 0}), DatabaseError);
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_TRUE(d.GetBookmark().empty());
}

TEST(DataSetTest, ListenersHearOpenScrollFieldChangeAndClose) {
  FakeDataSet d({"id", "name"}, FiveRows());
  Listener view;
  d.AddListener(&view);
  d.AddListener(&view);  // once only
  d.Open();
  d.Next();
  d.Fields(1).SetAsString("Zed");
  EXPECT_EQ(d.Fields(1).AsString(), "Zed");
  EXPECT_EQ(d.Fields(0).AsString(), "2");
  d.Close();
  // Opening fetches the first record but is heard as opened only, without a scroll. The closing
  // notice comes when Active is already false. Had the second AddListener counted, each entry
  // would stand here twice.
  EXPECT_EQ(view.heard, (std::vector<std::string>{"opened", "scrolled", "field name",
                                                  "closed active=no"}));
  d.RemoveListener(&view);
  d.Open();
  EXPECT_EQ(view.heard.size(), 4u);
}

TEST(DataSetTest, ErrorsAndExceptionsGoThroughTheDescendant) {
  FakeDataSet d({"id"}, FiveRows());
  d.HandleException();
  EXPECT_EQ(d.calls, std::vector<std::string>{"InternalHandleException"});
  try {
    d.FieldByName("x");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'x' not found");
  }
}

TEST(DataSetTest, DestroyingAnOpenDataSetClosesItFirst) {
  int closes = 0;
  {
    struct Counted : FakeDataSet {
      int* out;
      Counted(int* o) : FakeDataSet({"id"}, {{"1"}}), out(o) {}
      ~Counted() override {
        // Close runs here because virtual calls made later, from a base destructor, no longer
        // reach the overrides of a derived class whose part is already gone. The sum packs two
        // figures into one: 1 means one close and no buffer left, while a single leaked buffer
        // would give 101.
        Close();
        *out = internal_closes + 100 * live_buffers;
      }
    } d(&closes);
    d.Open();
  }
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace qv
