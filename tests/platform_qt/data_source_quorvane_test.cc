// The data source over the workbench's own dataset, on a copy of the
// sample people table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dataset/quorvane.h"
#include "platform/qt/data_source.h"

namespace qv {
namespace {

// The members are torn down in reverse order, source first and folder last, so the dataset is
// closed before the folder holding its table goes away.
class DataSourceOverQuorvaneTest : public ::testing::Test {
 protected:
  DataSourceOverQuorvaneTest() {
    folder_ = dir_.path().toStdString() + "/";
    // The table is copied because the dataset works in folder_, a temporary folder that starts out
    // empty.
    QFile::copy(QUORVANE_SOURCE_DIR "data/testdb/people.xml",
                QString::fromStdString(folder_ + "people.xml"));
    quorvane_ = std::make_unique<TQuorvane>(nullptr, folder_);
    source_.SetDataSet(quorvane_.get());
  }
  // Detaches while both objects are still whole, before the members are destroyed.
  ~DataSourceOverQuorvaneTest() override { source_.SetDataSet(nullptr); }

  // Closes the previous result before the folder and script change, so one test can run several
  // scripts in turn, each shown by the same source.
  void Run(const std::string& script) {
    quorvane_->Close();
    quorvane_->DataBase = folder_;
    quorvane_->Sql = script;
    quorvane_->Open();
  }

  QString Cell(int row, int column) {
    return source_.data(source_.index(row, column)).toString();
  }

  QTemporaryDir dir_;
  std::string folder_;
  std::unique_ptr<TQuorvane> quorvane_;
  TDataSource source_;
};

TEST_F(DataSourceOverQuorvaneTest, ShowsTheResultOfEachRun) {
  Run("SELECT name, city FROM people");
  ASSERT_EQ(source_.columnCount(), 2);
  ASSERT_EQ(source_.rowCount(), 6);
  EXPECT_EQ(source_.headerData(0, Qt::Horizontal).toString(), "name");
  EXPECT_EQ(source_.headerData(1, Qt::Horizontal).toString(), "city");
  EXPECT_EQ(Cell(0, 0), "Ann");
  EXPECT_EQ(Cell(0, 1), "Oslo");
  EXPECT_EQ(Cell(1, 0), "bob");
  EXPECT_EQ(Cell(5, 0), "Farah");
  // Record numbers start at 1 and rows at 0. Reading cells as far down as row 5 has left the
  // dataset on its first record.
  EXPECT_EQ(quorvane_->RecNo(), 1);
  EXPECT_EQ(quorvane_->FieldByName("name").AsString(), "Ann");

  // A failing statement: one field "Result", one record with the message.
  Run("SELECT nothing FROM nowhere");
  ASSERT_EQ(source_.columnCount(), 1);
  ASSERT_EQ(source_.rowCount(), 1);
  EXPECT_EQ(source_.headerData(0, Qt::Horizontal).toString(), "Result");
  // The cell is compared with the dataset's own message, so the wording of the error is not fixed
  // here.
  EXPECT_EQ(Cell(0, 0).toStdString(), quorvane_->LastError());

  // An empty script: no fields, no records.
  Run("");
  EXPECT_EQ(source_.columnCount(), 0);
  EXPECT_EQ(source_.rowCount(), 0);
}

TEST_F(DataSourceOverQuorvaneTest, ReadsEveryRowWithoutMovingTheCursor) {
  Run("SELECT id, name FROM people");
  quorvane_->SetRecNo(4);
  QStringList ids;
  // Rows are read from the last to the first, against the natural direction of a cursor; prepend
  // puts the ids back in ascending order.
  for (int row = source_.rowCount() - 1; row >= 0; --row) ids.prepend(Cell(row, 0));
  EXPECT_EQ(ids, (QStringList{"0", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(quorvane_->RecNo(), 4);
  // The ids start at 0, so record 4 holds id 3 and is shown in row 3.
  EXPECT_EQ(quorvane_->FieldByName("id").AsString(), "3");
  EXPECT_EQ(source_.CurrentRow(), 3);
}

}  // namespace
}  // namespace qv
