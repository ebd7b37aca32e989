// A record holding a value longer than every buffer and chunk on the way:
// read, written and printed as it stands by import, UPDATE, SELECT and
// export, the bytes the same as for a short one.
#include <gtest/gtest.h>

#include <string>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

TEST(LongValue, EveryPathKeepsItAsItStands) {
  // Past the reader's buffer, the writer's, a chunk of the export and the
  // line of a printer; with commas and double quotes, which CSV quotes.
  std::string value;
  while (value.size() < (size_t{3} << 20)) value += "abc,\"de\" f";
  std::string quoted = "\"";
  for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += '"';

  TempFolder db;
  db.Write("in.csv", "id,note,tag\n1," + quoted + ",x\n2,short,y\n");
  const ProgramRun import =
      RunProgram({"--db", db.Path(), "--import", db.Path() + "in.csv", "--table", "t"});
  ASSERT_EQ(import.status, 0) << import.err;

  const ProgramRun update =
      RunProgram({"--db", db.Path(), "-e", "UPDATE t SET tag = 'z' WHERE id = 2"});
  ASSERT_EQ(update.status, 0) << update.err;
  const std::string stored = db.Read("t.xml");
  const std::string block =
      "\t<record>\r\n\t\t<field>1</field>\r\n\t\t<field>" + value +
      "</field>\r\n\t\t<field>x</field>\r\n\t</record>\r\n"
      "\t<record>\r\n\t\t<field>2</field>\r\n\t\t<field>short</field>\r\n"
      "\t\t<field>z</field>\r\n\t</record>\r\n</table>\r\n";
  ASSERT_GE(stored.size(), block.size());
  EXPECT_TRUE(stored.substr(stored.size() - block.size()) == block);

  // The long record changed itself: its other values are written around it.
  const ProgramRun change =
      RunProgram({"--db", db.Path(), "-e", "UPDATE t SET tag = 'w' WHERE id = 1"});
  ASSERT_EQ(change.status, 0) << change.err;

  const std::string csv = "id,note,tag\n1," + quoted + ",w\n2,short,z\n";
  for (const char* what : {"--export", "-e"}) {
    const std::string arg = what == std::string("-e") ? "SELECT * FROM t" : "t";
    const ProgramRun as_csv =
        RunProgram({"--db", db.Path(), "--format", "csv", what, arg});
    EXPECT_EQ(as_csv.status, 0) << as_csv.err;
    EXPECT_TRUE(as_csv.out == csv) << what;

    const ProgramRun as_table = RunProgram({"--db", db.Path(), what, arg});
    EXPECT_EQ(as_table.status, 0) << as_table.err;
    const std::string rule(value.size(), '-');
    const std::string table = "id  note" + std::string(value.size() - 4, ' ') +
                              "  tag\n--  " + rule + "  ---\n1   " + value +
                              "  w\n2   short" + std::string(value.size() - 5, ' ') +
                              "  z\n(2 rows)\n";
    EXPECT_TRUE(as_table.out == table) << what;
  }
}

}  // namespace
}  // namespace qv::testing
