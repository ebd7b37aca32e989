/*
 * Checks the table model that shows a dataset in Qt views, using a small in-memory dataset in
 * place of a real one. The tests attach the source to the dataset, open it, and then act from
 * either side: moves, edits and reopening on the dataset must reach the model, and rows chosen in
 * the model must move the dataset's cursor. Rows and columns of the model count from 0 while
 * record numbers count from 1, so record 3 is row 2. Signal spies are set up just before the step
 * they watch, because they count from their creation onwards.
 */
#include "platform/qt/data_source.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QSignalSpy>

#include "platform/qt/db_grid.h"
#include "support/fake_data_set.h"

namespace qv {
namespace {

using testing::FakeDataSet;

// Counts the scroll events a dataset sends, beside the source under test.
struct ScrollCounter : DataSetListener {
  int scrolls = 0;
  void DataSetScrolled(TDataSet&) override { ++scrolls; }
};

class DataSourceTest : public ::testing::Test {
 protected:
  // Four records of three fields. The empty notes and the 8-bit byte in record 2 are there for the
  // checks on how values are turned into cell text.
  DataSourceTest()
      : data_({"Id", "Name", "Note"}, {{"1", "Ann", ""},
                                       {"2", "Bob", "caf\xE9"},
                                       {"3", "Cy", "x"},
                                       {"4", "Di", ""}}) {}

  // Goes through index() and data() as a view does, with the default display role.
  QString Cell(int row, int column) {
    return source_.data(source_.index(row, column)).toString();
  }

  // Declared before source_, so it is destroyed after it and the source does not outlive the
  // dataset it is attached to.
  FakeDataSet data_;
  TDataSource source_;
};

TEST_F(DataSourceTest, ShowsOneColumnPerFieldAndOneRowPerRecord) {
  source_.SetDataSet(&data_);
  // An attached dataset that is still closed gives an empty model.
  EXPECT_EQ(source_.rowCount(), 0);
  EXPECT_EQ(source_.columnCount(), 0);

  data_.Open();
  ASSERT_EQ(source_.rowCount(), 4);
  ASSERT_EQ(source_.columnCount(), 3);
  EXPECT_EQ(source_.headerData(0, Qt::Horizontal).toString(), "Id");
  EXPECT_EQ(source_.headerData(2, Qt::Horizontal).toString(), "Note");
  EXPECT_EQ(Cell(0, 1), "Ann");
  EXPECT_EQ(Cell(3, 1), "Di");
  EXPECT_EQ(Cell(1, 2), QString::fromLatin1("caf\xE9"));  // one byte, one character
  EXPECT_EQ(Cell(0, 2), "");                              // an empty value, an empty cell
  EXPECT_FALSE(source_.flags(source_.index(0, 0)) & Qt::ItemIsEditable);

  data_.Close();
  EXPECT_EQ(source_.rowCount(), 0);
  EXPECT_EQ(source_.columnCount(), 0);

  // A new open with another shape replaces the old one, nothing kept.
  data_.names = {"Result"};
  data_.rows = {{"Command finished succesfully"}};
  // Created after the close, so the single reset counted below belongs to the open alone.
  QSignalSpy resets(&source_, &QAbstractItemModel::modelReset);
  data_.Open();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(source_.rowCount(), 1);
  EXPECT_EQ(source_.columnCount(), 1);
  EXPECT_EQ(Cell(0, 0), "Command finished succesfully");
}

TEST_F(DataSourceTest, ReadingLeavesTheCursorOnItsRecordAndCausesNoRowChange) {
  source_.SetDataSet(&data_);
  data_.Open();
  data_.SetRecNo(3);
  QSignalSpy row_changes(&source_, &TDataSource::CurrentRowChanged);
  // The rows jump forwards and backwards and end on row 0, away from the cursor's record, so a
  // source that forgot to restore the cursor would be caught.
  for (int row : {0, 3, 1, 2, 0}) {
    for (int column = 0; column < 3; ++column) Cell(row, column);
  }
  EXPECT_EQ(Cell(2, 1), "Cy");
  EXPECT_EQ(data_.RecNo(), 3);
  EXPECT_EQ(data_.FieldByName("Name").AsString(), "Cy");
  EXPECT_EQ(row_changes.count(), 0);
  EXPECT_EQ(source_.CurrentRow(), 2);
}

TEST_F(DataSourceTest, FollowsTheCursorAndMovesIt) {
  source_.SetDataSet(&data_);
  data_.Open();
  EXPECT_EQ(source_.CurrentRow(), 0);
  // The vertical header marks the current row with a right-pointing triangle and leaves the other
  // rows blank.
  EXPECT_EQ(source_.headerData(0, Qt::Vertical).toString(), QString(QChar(0x25B6)));
  EXPECT_EQ(source_.headerData(1, Qt::Vertical).toString(), "");

  QSignalSpy row_changes(&source_, &TDataSource::CurrentRowChanged);
  data_.Last();
  ASSERT_EQ(row_changes.count(), 1);
  // The signal carries the model row, so moving to record 4 announces 3.
  EXPECT_EQ(row_changes.at(0).at(0).toInt(), 3);
  EXPECT_EQ(source_.CurrentRow(), 3);

  ScrollCounter counter;
  // Listens during the one call to SetCurrentRow, and is removed before the counter goes out of
  // scope.
  data_.AddListener(&counter);
  source_.SetCurrentRow(1);
  data_.RemoveListener(&counter);
  EXPECT_EQ(data_.RecNo(), 2);
  EXPECT_EQ(source_.CurrentRow(), 1);
  EXPECT_EQ(counter.scrolls, 1);      // one move, no echo
  EXPECT_EQ(row_changes.count(), 1);  // its own move is not announced back
}

TEST_F(DataSourceTest, SortsTheRowsShownAndLeavesTheDatasetAlone) {
  // Numbers by value and before the rest, the rest byte by byte, equal
  // values in the dataset's order.
  data_.names = {"Key", "Seq"};
  // Seq numbers the records in dataset order, so it tells the two keys "10" apart. The key "1e2"
  // counts as the number 100, while "" and "-" are no numbers and sort with the text.
  data_.rows = {{"b", "1"},   {"10", "2"}, {"-2.5", "3"}, {"", "4"},  {"9", "5"},
                {"1e2", "6"}, {"B", "7"},  {"+3", "8"},   {"-", "9"}, {"10", "10"}};
  source_.SetDataSet(&data_);
  data_.Open();
  data_.SetRecNo(2);
  auto seq = [this] {
    std::vector<std::string> order;
    for (int row = 0; row < source_.rowCount(); ++row)
      order.push_back(Cell(row, 1).toStdString());
    return order;
  };
  source_.sort(0, Qt::AscendingOrder);
  EXPECT_EQ(seq(), (std::vector<std::string>{"3", "8", "5", "2", "10", "6", "4", "9", "7",
                                             "1"}));
  // Descending order turns the keys round but not the ties: Seq 2 still comes before Seq 10, as
  // both have the key 10.
  source_.sort(0, Qt::DescendingOrder);
  EXPECT_EQ(seq(), (std::vector<std::string>{"1", "7", "9", "4", "6", "2", "10", "5", "8",
                                             "3"}));
  // The cursor stays on its record, shown where that record now is; a
  // shown row chosen moves the cursor to its record.
  EXPECT_EQ(data_.RecNo(), 2);
  // Record 2 has Seq 2, which is sixth in the descending order above, hence row 5.
  EXPECT_EQ(source_.CurrentRow(), 5);
  EXPECT_EQ(source_.headerData(5, Qt::Vertical).toString(), QString(QChar(0x25B6)));
  source_.SetCurrentRow(0);
  EXPECT_EQ(data_.RecNo(), 1);
  EXPECT_EQ(source_.RowValues(0), (std::vector<std::string>{"b", "1"}));
  // A column outside the fields, or a new open, shows the dataset's order.
  source_.sort(-1);
  EXPECT_EQ(Cell(0, 1), "1");
  // Ascending order would put Seq 3 in row 0, so finding Seq 1 there after the reopening shows
  // that the sort was dropped.
  source_.sort(0);
  data_.Close();
  data_.Open();
  EXPECT_EQ(Cell(0, 1), "1");
}

TEST_F(DataSourceTest, ShowsAFieldChangedInTheActiveRecord) {
  source_.SetDataSet(&data_);
  data_.Open();
  EXPECT_EQ(Cell(0, 1), "Ann");
  QSignalSpy changes(&source_, &QAbstractItemModel::dataChanged);
  // The dataset has just been opened, so the active record is the first one and the changed cell
  // is row 0, column 1.
  data_.FieldByName("Name").SetAsString("Anna");
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toModelIndex(), source_.index(0, 1));
  EXPECT_EQ(Cell(0, 1), "Anna");
}

TEST_F(DataSourceTest, WalksADatasetWithoutRecordNumbers) {
  // Set before the source is attached and the dataset opened. The source must still find all four
  // rows and return the cursor to record 2 after reading rows on both sides of it.
  data_.numbered = false;
  source_.SetDataSet(&data_);
  data_.Open();
  data_.Next();  // on record 2
  EXPECT_EQ(source_.rowCount(), 4);
  EXPECT_EQ(Cell(3, 1), "Di");
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(data_.FieldByName("Name").AsString(), "Bob");
}

TEST_F(DataSourceTest, AReadErrorGoesToTheDatasetOnceAndTheRowShowsEmpty) {
  // This counts from 0, so the unreadable record is the third one, and the rows around it must
  // still show their values.
  data_.fail_row = 2;
  source_.SetDataSet(&data_);
  data_.Open();
  EXPECT_EQ(Cell(2, 1), "");
  EXPECT_EQ(Cell(2, 0), "");
  EXPECT_EQ(Cell(3, 1), "Di");
  EXPECT_EQ(data_.RecNo(), 1);  // the cursor came back despite the error
  EXPECT_EQ(data_.handled, 0);  // not from inside a read
  // The error is handed over from the event loop, so it arrives once events are processed.
  QCoreApplication::processEvents();
  EXPECT_EQ(data_.handled, 1);
  EXPECT_EQ(data_.last_handled, "Row 2 is unreadable");

  // Shown once per open, not once per paint.
  EXPECT_EQ(Cell(2, 2), "");
  // A second report, had the read above queued one, would arrive here and raise the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(data_.handled, 1);
}

TEST_F(DataSourceTest, DetachingStopsListening) {
  source_.SetDataSet(&data_);
  data_.Open();
  source_.SetDataSet(nullptr);
  EXPECT_EQ(source_.rowCount(), 0);
  // The detached dataset goes through a full close and open, and the source must stay empty
  // through both.
  data_.Close();
  data_.Open();
  EXPECT_EQ(source_.rowCount(), 0);
}

TEST_F(DataSourceTest, GridShowsTheSourceReadOnlyAndSharesTheCurrentRow) {
  TDBGrid grid;
  source_.SetDataSet(&data_);
  grid.SetDataSource(&source_);
  data_.Open();
  EXPECT_EQ(grid.model(), &source_);
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(grid.showGrid());
  EXPECT_FALSE(grid.verticalHeader()->isHidden());
  EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(grid.currentIndex().row(), 0);

  // Selecting a cell in row 2 moves the dataset to record 3. The move back below comes from the
  // dataset, and the grid follows it by row while keeping the column the user was in.
  grid.setCurrentIndex(source_.index(2, 1));
  EXPECT_EQ(data_.RecNo(), 3);
  data_.First();
  EXPECT_EQ(grid.currentIndex().row(), 0);
  EXPECT_EQ(grid.currentIndex().column(), 1);
}

}  // namespace
}  // namespace qv
