// json writes a value of an integer or float field that reads as a number
// of its type, and is a JSON number, as a number; every other value stays
// a string: text fields, message results, and numbers JSON cannot write.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/cli/session.h"
#include "app/cli/table_export.h"
#include "engine/engine_fixture.h"

namespace qv::app {
namespace {

class TypedJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Write(
        "t.xml",
        testing::TableText(
            R"(<table fields="id,name,age,score" types="autoinc,string,integer,float" lastid="3">)",
            {{"0", "7", "42", "1.5"},
             {"1", "x", "0x1F", "1."},
             {"2", "", "", ".5"},
             {"3", "9", "\"-3\"", "-2e3"}}));
  }

  std::string Run(const std::string& script) {
    RunOptions options;
    options.database = db_.Path();
    options.format = OutputFormat::kJson;
    std::ostringstream out, err;
    Session session(options, TerminalText{false}, out, err);
    session.Start();
    session.Run(script);
    return out.str();
  }

  testing::TempFolder db_;
};

// Every record of t, each value typed by its field.
const char* const kEveryRecord =
    "[\n"
    "  {\"id\": 0, \"name\": \"7\", \"age\": 42, \"score\": 1.5},\n"
    "  {\"id\": 1, \"name\": \"x\", \"age\": \"0x1F\", \"score\": \"1.\"},\n"
    "  {\"id\": 2, \"name\": \"\", \"age\": \"\", \"score\": \".5\"},\n"
    "  {\"id\": 3, \"name\": \"9\", \"age\": \"\\\"-3\\\"\", \"score\": -2e3}\n"
    "]\n";

TEST_F(TypedJsonTest, NumbersOfNumberFieldsAreNumbers) {
  EXPECT_EQ(Run("SELECT * FROM t"), kEveryRecord);
}

// The kinds follow the columns through a column list, ORDER BY and AS.
TEST_F(TypedJsonTest, KindsFollowTheResultColumns) {
  EXPECT_EQ(Run("SELECT score, name FROM t WHERE id > 1 ORDER BY name AS points, who"),
            "[\n  {\"points\": \".5\", \"who\": \"\"},\n"
            "  {\"points\": -2e3, \"who\": \"9\"}\n]\n");
  // A message result is text, the id an INSERT gives too.
  EXPECT_EQ(Run("INSERT INTO t (name) VALUES ('z')"), "[\n  {\"Result\": \"4\"}\n]\n");
  EXPECT_EQ(Run("SELECT age FROM t WHERE id = 0; DELETE FROM t WHERE id = 4"),
            "[\n  {\"Result\": \"Command finished succesfully\"}\n]\n");
}

TEST_F(TypedJsonTest, AnExportIsTypedTheSameWay) {
  RunOptions options;
  options.database = db_.Path();
  options.format = OutputFormat::kJson;
  std::ostringstream out, err;
  Session session(options, TerminalText{false}, out, err);
  ASSERT_EQ(ExportTable(session, "t", out), kExitOk);
  EXPECT_EQ(out.str(), kEveryRecord);
}

}  // namespace
}  // namespace qv::app
