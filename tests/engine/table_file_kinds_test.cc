// What the statements do with the entries that bear a table's names: only
// a regular file is a table, a backup name that is a symbolic link is
// never taken for the table's backup, a change keeps the table's mode, and
// a name whose backup cannot exist is never created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class TableFileKindsTest : public testing::EngineTest {
 protected:
  std::string Path(const std::string& name) const { return db_.Path() + name; }
  unsigned Mode(const std::string& name) const {
    struct stat st;
    return ::stat(Path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
  }
};

// A FIFO would block the first read for ever, /dev/zero never end, a
// folder fail to read: each is refused at once and stays as it was.
TEST_F(TableFileKindsTest, EveryStatementRefusesATableThatIsNoRegularFile) {
  struct Kind {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Kind kinds[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"device",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
  };
  const struct {
    const char* sql;
    const char* message;
  } statements[] = {
      {"SELECT * FROM people", msg::kUnknownWord},
      {"INSERT INTO people (name) VALUES ('Di')", msg::kFindingTable},
      {"DELETE FROM people WHERE age < 20", msg::kFindingTable},
      {"UPDATE people SET name = 'Zoe' WHERE id = 2", msg::kFindingTable},
      {"DROP TABLE people", msg::kFindingTable},
  };
  for (const Kind& kind : kinds) {
    kind.make(Path("people.xml"));
    for (const auto& s : statements) {
      // A folder of the name is no table at all for DROP.
      const bool folder = std::string(kind.what) == "folder";
      const std::string expected = folder && std::string(s.sql).rfind("DROP", 0) == 0
                                       ? msg::kTableNotExists
                                       : s.message;
      EXPECT_EQ(Message(s.sql), expected) << kind.what << ": " << s.sql;
      EXPECT_EQ(db_.Entries(), Strings{"people.xml"}) << kind.what << ": " << s.sql;
    }
    fs::remove(Path("people.xml"));
  }
}

TEST_F(TableFileKindsTest, ASymbolicLinkToATableIsReadAndAChangeReplacesTheLink) {
  const std::string people = testing::PeopleTable();
  db_.Write("real.xml", people);
  ASSERT_EQ(::symlink("real.xml", Path("people.xml").c_str()), 0);
  EXPECT_EQ(testing::Items(*Run("SELECT name FROM people WHERE id = 1")),
            (Strings{"name", "bob"}));
  EXPECT_EQ(Message("INSERT INTO people (name, age) VALUES ('Di', 25)"), "3");
  // The table is now a file of its own; the link's target is left as it was,
  // and the backup holds it.
  EXPECT_FALSE(fs::is_symlink(Path("people.xml")));
  EXPECT_NE(db_.Read("people.xml").find("<field>Di</field>"), std::string::npos);
  EXPECT_EQ(db_.Read("real.xml"), people);
  EXPECT_FALSE(fs::is_symlink(Path("people.xml.bak")));
  EXPECT_EQ(db_.Read("people.xml.bak"), people);
}

// A backup name that is a link to the table itself must not make the
// table look backed up already: DROP would delete the only copy.
TEST_F(TableFileKindsTest, ABackupNameThatLinksToTheTableIsNeverTakenForTheBackup) {
  const std::string people = testing::PeopleTable();
  for (const char* sql : {"DROP TABLE people", "DELETE FROM people WHERE age < 20"}) {
    db_.Write("people.xml", people);
    fs::remove(Path("people.xml.bak"));
    ASSERT_EQ(::symlink("people.xml", Path("people.xml.bak").c_str()), 0);
    EXPECT_EQ(Message(sql), msg::kSuccess) << sql;
    EXPECT_FALSE(fs::is_symlink(Path("people.xml.bak"))) << sql;
    EXPECT_EQ(db_.Read("people.xml.bak"), people) << sql;
  }
  EXPECT_EQ(db_.Read("people.xml").find("bob"), std::string::npos);
}

TEST_F(TableFileKindsTest, AChangeKeepsTheTablesPermissionBits) {
  for (unsigned mode : {0600u, 0640u, 0444u}) {
    db_.Write("people.xml", testing::PeopleTable());
    ASSERT_EQ(::chmod(Path("people.xml").c_str(), mode), 0);
    EXPECT_EQ(Message("UPDATE people SET name = 'Zoe' WHERE id = 2"), msg::kSuccess);
    EXPECT_EQ(Mode("people.xml"), mode) << std::oct << mode;
    EXPECT_EQ(Mode("people.xml.bak"), mode) << std::oct << mode;
    ASSERT_EQ(::chmod(Path("people.xml").c_str(), 0644), 0);
  }
}

TEST_F(TableFileKindsTest, CreateRefusesANameWhoseBackupNameCannotExist) {
  // The table file name with ".bak" must fit in a folder entry.
  for (size_t file_length : {size_t{NAME_MAX} - 3, size_t{NAME_MAX}}) {
    const std::string name(file_length - 4, 'L');
    EXPECT_EQ(Message("CREATE TABLE " + name + " (id INT)"), msg::kFindingTable)
        << file_length;
    EXPECT_EQ(db_.Entries(), Strings{}) << file_length;
  }
  const std::string longest(NAME_MAX - 4 - 4, 'L');
  EXPECT_EQ(Message("CREATE TABLE " + longest + " (id INT)"), msg::kSuccess);
  EXPECT_EQ(Message("DROP TABLE " + longest), msg::kSuccess);
}

}  // namespace
}  // namespace qv
