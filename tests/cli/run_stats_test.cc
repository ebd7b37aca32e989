// --stats: after the run, one line on standard error telling how many
// records the result has and how many the run added, removed and changed.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/cli/session.h"
#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

TEST(RunStats, CountTheRecordsOfEveryStatement) {
  TempFolder db;
  db.Write("people.xml", PeopleTable());
  const struct {
    const char* script;
    int status;
    const char* counts;
  } cases[] = {
      {"INSERT INTO people (name) VALUES ('Di'); INSERT INTO people (name) VALUES ('Ed');"
       "UPDATE people SET age = 1 WHERE age < 40; DELETE FROM people WHERE name = 'Ann'",
       0, "4 records, 2 added, 1 removed, 2 changed, "},
      {"SELECT * FROM people", 0, "4 records, 0 added, 0 removed, 0 changed, "},
      {"SELECT * FROM people WHERE name = 'Cy'", 0,
       "1 record, 0 added, 0 removed, 0 changed, "},
      {"DELETE FROM people WHERE nosuch = 1", 1,
       "1 record, 0 added, 0 removed, 0 changed, "},
      {"", 0, "0 records, 0 added, 0 removed, 0 changed, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ProgramRun run = RunProgram({"--db", db.Path(), "--stats", "-e", c.script});
    EXPECT_EQ(run.status, c.status);
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_TRUE(std::regex_match(last, std::regex(std::string(c.counts) + "[0-9]+ ms\n")))
        << run.err;
  }
  // Without --stats there is no such line.
  EXPECT_EQ(RunProgram({"--db", db.Path(), "-e", "SELECT * FROM people"}).err, "");
}

}  // namespace
}  // namespace qv::testing
