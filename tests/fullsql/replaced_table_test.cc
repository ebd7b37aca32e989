// A table another program replaces (by rename, as every change does)
// while a scan reads it: the scan reads the file it opened to its end, so
// it sees the old table whole; the next scan sees the new one whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "fullsql/full_query.h"
#include "fullsql/result_rows.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

// Runs `on_first_row` when the first row arrives.
class ReplacingSink : public testing::ResultRows {
 public:
  explicit ReplacingSink(std::function<void()> on_first_row)
      : on_first_row_(std::move(on_first_row)) {}
  void Row(const std::vector<std::string>& values,
           const std::vector<fullsql::CellType>& types) override {
    if (rows.empty()) on_first_row_();
    ResultRows::Row(values, types);
  }

 private:
  std::function<void()> on_first_row_;
};

std::string Table(const std::string& name, int records) {
  testing::TableFileBuilder table(R"(<table fields="id,name" types="autoinc,string">)");
  // Far more than the reader holds at once, so that most of the old
  // table is still to be read from the file when it is replaced.
  for (int i = 0; i < records; ++i) table.Add({std::to_string(i), name});
  return table.Text();
}

TEST(ReplacedTableTest, AScanSeesTheTableItOpenedWhole) {
  testing::TempFolder folder;
  ReplacingSink during([&] {
    folder.Write(".t.xml.new", Table("newer", 2));
    std::rename((folder.Path() + ".t.xml.new").c_str(),
                (folder.Path() + "t.xml").c_str());
  });
  folder.Write("t.xml", Table("old", 20000));
  ASSERT_FALSE(fullsql::RunFullSql(folder.Path(), "SELECT name FROM t", during).failure);
  ASSERT_EQ(during.rows.size(), 20000u);
  EXPECT_EQ(during.rows.back(), "old");
  testing::ResultRows after;
  ASSERT_FALSE(fullsql::RunFullSql(folder.Path(), "SELECT name FROM t", after).failure);
  EXPECT_EQ(after.rows, (std::vector<std::string>{"newer", "newer"}));
}

}  // namespace
}  // namespace qv
