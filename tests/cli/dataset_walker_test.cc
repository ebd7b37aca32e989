// Walking a dataset as a view does and handing its records to a printer.
#include "app/cli/dataset_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dataset/quorvane.h"
#include "engine/engine_fixture.h"

namespace qv::app {
namespace {

// Remembers what it was given, in order.
class RecordingPrinter : public RecordPrinter {
 public:
  void Begin(const std::vector<std::string>& names) override {
    calls.push_back("begin");
    // The parameter hides the member of the same name, so this-> is what makes the assignment
    // reach the member.
    this->names = names;
  }
  void Record(const std::vector<std::string>& values) override {
    calls.push_back("record");
    rows.push_back(values);
  }
  void End() override { calls.push_back("end"); }

  std::vector<std::string> calls;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

class PrintDataSetTest : public ::testing::Test {
 protected:
  // The database folder and the script are set before Open, which runs the script against them. A
  // test that opens twice closes the data set in between.
  void Open(const std::string& script) {
    data_set_.DataBase = db_.Path();
    data_set_.Sql = script;
    data_set_.Open();
  }

  testing::TempFolder db_;
  testing::TempFolder log_folder_;
  // Declared after both folders because its constructor takes the log folder's path. Members are
  // destroyed in reverse order, so the data set goes before the folders it works in.
  TQuorvane data_set_{nullptr, log_folder_.Path()};
};

TEST_F(PrintDataSetTest, EveryRecordFromTheFirstWhereverTheCursorIs) {
  db_.Write(
      "people.xml",
      testing::TableText(
          R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
          {{"0", "Ann", "42"}, {"1", "", "17"}, {"2", "Cy", "30"}}));
  Open("SELECT * FROM people");
  // Puts the cursor at the end, so a walk that began at the current record would miss Ann and fail
  // the comparison of rows below.
  data_set_.Last();

  RecordingPrinter printer;
  PrintDataSet(data_set_, printer);
  EXPECT_EQ(printer.names, (std::vector<std::string>{"id", "name", "age"}));
  // An empty value reads as a field without data and prints empty.
  EXPECT_EQ(printer.rows, (std::vector<std::vector<std::string>>{
                              {"0", "Ann", "42"}, {"1", "", "17"}, {"2", "Cy", "30"}}));
  EXPECT_EQ(printer.calls.front(), "begin");
  EXPECT_EQ(printer.calls.back(), "end");
  // The walk moves the data set's own cursor and leaves it past the last record; it does not put
  // it back where Last had left it.
  EXPECT_TRUE(data_set_.Eof());
}

TEST_F(PrintDataSetTest, FieldsWithoutRecordsAndNoFieldsAtAll) {
  db_.Write("people.xml", testing::PeopleTable());
  // No age is above 100, so the result has a field but no records. Begin must still deliver the
  // field name, and End must follow with no Record between them.
  Open("SELECT name FROM people WHERE age > 100");
  RecordingPrinter header_only;
  PrintDataSet(data_set_, header_only);
  EXPECT_EQ(header_only.names, std::vector<std::string>{"name"});
  EXPECT_EQ(header_only.calls, (std::vector<std::string>{"begin", "end"}));

  data_set_.Close();
  Open("# no statements");
  RecordingPrinter empty;
  // A script holding just a comment yields no fields. The printer still gets its begin and end
  // pair, with an empty list of names.
  PrintDataSet(data_set_, empty);
  EXPECT_TRUE(empty.names.empty());
  EXPECT_EQ(empty.calls, (std::vector<std::string>{"begin", "end"}));
}

// Shown every record first, then given each where it lies in the result
// grid: no record is copied on its way to a printer, nor kept by it.
class MeasuringPrinter : public RecordPrinter {
 public:
  explicit MeasuringPrinter(const TStrGrid& grid) : grid_(grid) {}
  void Begin(const std::vector<std::string>&) override {}
  // A walk that handed over copied strings would leave "copy" in calls and fail the test's exact
  // comparison.
  void Record(const std::vector<std::string>&) override { calls.push_back("copy"); }
  bool MeasuresFirst() const override { return true; }
  void Measure(const std::vector<std::string_view>& values) override {
    calls.push_back("measure");
    // Rows count from 0 and records alone: the first record measured is compared with grid row 0,
    // the third with row 2. Printing has its own counter because the second pass starts at row 0
    // again.
    Check(values, measured_++);
  }
  void RecordViews(const std::vector<std::string_view>& values) override {
    calls.push_back("record");
    Check(values, printed_++);
  }
  void End() override {}

  std::vector<std::string> calls;

 private:
  void Check(const std::vector<std::string_view>& values, int row) {
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string& cell = grid_.Cell(int(i), row);
      // Addresses are compared, not text, so an equal string held elsewhere fails too.
      EXPECT_EQ(values[i].data(), cell.data()) << row << ", " << i;
      EXPECT_EQ(values[i].size(), cell.size()) << row << ", " << i;
    }
  }
  // Held by reference, so the grid must outlive the printer and stay unchanged while records are
  // passed.
  const TStrGrid& grid_;
  int measured_ = 0;
  int printed_ = 0;
};

TEST_F(PrintDataSetTest, RecordsSeenWhereTheyLieMeasuredFirst) {
  db_.Write("people.xml", testing::PeopleTable());
  Open("SELECT * FROM people");
  ASSERT_EQ(data_set_.RecordCount(), 3);
  MeasuringPrinter printer(*data_set_.ResultGrid());
  PrintDataSet(data_set_, printer);
  EXPECT_EQ(printer.calls, (std::vector<std::string>{"measure", "measure", "measure",
                                                     "record", "record", "record"}));
}

}  // namespace
}  // namespace qv::app
