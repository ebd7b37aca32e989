// The sample database copied beside the programs: every table file is in
// exactly the layout the engine writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/str_grid.h"
#include "platform/text_file.h"

namespace qv {
namespace {

const std::string kAppDir = QUORVANE_APP_BUILD_DIR;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reading each table file with the codec and writing it back gives the
// same bytes, and lastid is the highest id handed out.
TEST(SampleDatabase, TableFilesAreInTheEngineLayout) {
  const std::string folder = kAppDir + "data/testdb/";
  int tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".xml") continue;
    ++tables;
    SCOPED_TRACE(name);
    TStrGrid grid;
    std::vector<std::vector<std::string>> records;
    std::string header;
    TextReader source(folder + name);
    std::string line;
    while (source.ReadLine(line)) {
      TStrGrid::LineKinds kinds = TStrGrid::ClassifyLine(line);
      if (kinds.header) {
        ASSERT_TRUE(grid.ParseHeaderLine(line));
        header = line;
      } else if (kinds.record) {
        TStrGrid::RecordBlock block = grid.ReadRecordBlock(source, line);
        records.push_back(testing::Items(block.values));
      }
    }
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(grid.NextId - 1, std::stoi(records.back()[0]));
    --grid.NextId;  // as written: the last id handed out
    EXPECT_EQ(grid.BuildHeaderLine(), header);
    EXPECT_EQ(ReadAll(folder + name), testing::TableText(header, records));
  }
  EXPECT_GE(tables, 2);
}

}  // namespace
}  // namespace qv
