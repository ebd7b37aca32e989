// The quorvane-run program as a user runs it, and the sample database
// copied beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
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

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs quorvane-run with `args` (each single-quoted; none may hold a quote).
ToolRun RunTool(const std::vector<std::string>& args) {
  testing::TempFolder scratch;
  std::string command = "'" + kAppDir + "quorvane-run'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " >'" + scratch.Path() + "out' 2>'" + scratch.Path() + "err' </dev/null";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = scratch.Read("out");
  run.err = scratch.Read("err");
  return run;
}

bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // "@" is replaced by an empty database folder
  int code;
  const char* stderr_piece;
};
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class QuorvaneRunExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(QuorvaneRunExit, ExitCodeAndMessage) {
  const ExitCase& c = GetParam();
  testing::TempFolder db;
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(a == "@" ? db.Path() : a);
  ToolRun run = RunTool(args);
  EXPECT_EQ(run.code, c.code) << run.out << run.err;
  EXPECT_TRUE(Has(run.err, c.stderr_piece)) << run.err;
  EXPECT_TRUE(db.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, QuorvaneRunExit,
    ::testing::Values(
        ExitCase{"UnknownOption", {"--bogus"}, 2, "unknown option --bogus"},
        ExitCase{"MissingScriptFile",
                 {"/nonexistent/q.sql"},
                 2,
                 "cannot read script file /nonexistent/q.sql"},
        ExitCase{"StatementError",
                 {"--db", "@", "-e", "SELEC x"},
                 1,
                 "Error: Unknown word in SQL expression"},
        // A folder that cannot be listed ends the run outside any statement.
        ExitCase{"FolderMissing",
                 {"--db", "/nonexistent-qv", "-e", "SELECT * FROM t"},
                 1,
                 "the run ended early"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuorvaneRunDefault, RunsQueryZeroOnTheSampleDatabase) {
  ToolRun run = RunTool({});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find("\n\n") + 1),
            "name   city   age\n"
            "-----  -----  ---\n"
            "Ann    Oslo   42\n"
            "Cy     Porto  30\n"
            "Dana   Oslo   25\n"
            "Farah  Porto  36\n");
  EXPECT_TRUE(Has(run.out, "\n\n")) << run.out;
  EXPECT_TRUE(Has(run.out, " Command finished succesfully\n")) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadAll(kAppDir + "quorvane.log"), "");
}

// Each sample table file must be exactly what the engine writes: reading
// it with the codec and writing it back gives the same bytes, and lastid
// is the highest id handed out.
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
