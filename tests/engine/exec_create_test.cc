// CREATE TABLE and DROP TABLE, run through the script runner.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/fault_injection.h"

namespace qv {
namespace {

using testing::Crlf;
using testing::Items;
using testing::kProlog;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

class CreateTableTest : public testing::EngineTest {
 protected:
  std::string Table(const std::string& header) {
    return Crlf({kProlog, header, "</table>"});
  }
};

TEST_F(CreateTableTest, WritesTheHeaderFromTheColumnDefinitions) {
  struct Case {
    const char* script;
    const char* file;  // t is a keyword piece, so the tokenizer makes it T
    const char* header;
  };
  const Case cases[] = {
      {"CREATE TABLE users (id INT AUTO_INCREMENT, name VARCHAR(40), born TIMESTAMP, "
       "PRIMARY KEY (id))",
       "users.xml",
       R"(<table fields="id,name,born" types="autoinc,string,datetime" lastid="-1">)"},
      {"create table t (id INT, price DOUBLE)", "T.xml",
       R"(<table fields="id,price" types="integer,float">)"},
      {"CREATE TABLE t (id int not null auto_increment, memo text)", "T.xml",
       R"(<table fields="id,memo" types="autoinc,string" lastid="-1">)"},
      {"CREATE TABLE t (price REAL, rate numeric, cost DECIMAL(8), qty FLOAT, big "
       "BIGINT)",
       "T.xml",
       R"(<table fields="price,rate,cost,qty,big" types="float,float,float,float,integer">)"},
      // The column list ends at the first token holding PRIMARY.
      {"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)", "T.xml",
       R"(<table fields="id" types="integer">)"},
      // A type the engine does not know adds no type name: the later types
      // move up one place.
      {"CREATE TABLE t (code CHAR(5), qty INT)", "T.xml",
       R"(<table fields="code,qty" types="integer">)"},
      // The closing parenthesis is taken as the type token, which names no type.
      {"CREATE TABLE t (id)", "T.xml", R"(<table fields="id" types="">)"},
      {"CREATE TABLE t (", "T.xml", R"(<table fields="" types="">)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Message(c.script), msg::kSuccess) << c.script;
    EXPECT_EQ(db_.Entries(), Strings{c.file}) << c.script;
    EXPECT_EQ(db_.Read(c.file), Table(c.header)) << c.script;
    fs::remove(db_.Path() + c.file);
  }
  EXPECT_EQ(NewestLogText(), msg::kSuccess);
  EXPECT_EQ(log_.LastError, "");
}

TEST_F(CreateTableTest, AFailedCreateLeavesNoTableBehind) {
  // A definition of a name alone fails; the last one also holds ")".
  for (const char* script :
       {"CREATE TABLE t ()", "CREATE TABLE t", "CREATE TABLE t (name, id INT)"}) {
    EXPECT_EQ(Message(script), msg::kFindingTable) << script;
    EXPECT_EQ(log_.LastError, msg::kFindingTable);
    EXPECT_EQ(db_.Entries(), Strings{}) << script;
    EXPECT_EQ(Message("CREATE TABLE t (id INT)"), msg::kSuccess) << script;
    fs::remove(db_.Path() + "T.xml");
  }
}

TEST_F(CreateTableTest, AnExistingTableIsFoundWhateverItsLetterCase) {
  db_.Write("person.xml", "kept\r\n");
  db_.Write("Person.xml.bak", "old backup\r\n");
  EXPECT_EQ(Message("CREATE TABLE Person (id INT)"), msg::kExistingTable);
  EXPECT_EQ(db_.Entries(), (Strings{"Person.xml.bak", "person.xml"}));
  EXPECT_EQ(db_.Read("person.xml"), "kept\r\n");

  // A backup of the name alone does not stop a new table, and is left alone.
  auto grid = Run("CREATE TABLE fresh (num INT); CREATE TABLE FRESH (qty INT)");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kSuccess, msg::kExistingTable, ""}));
  EXPECT_EQ(db_.Read("fresh.xml"), Table(R"(<table fields="num" types="integer">)"));
  EXPECT_EQ(db_.Read("Person.xml.bak"), "old backup\r\n");
  EXPECT_EQ(grid->BackupFile, "");
}

TEST_F(CreateTableTest, AnEarlierErrorOfTheRunIsTheResultOfALaterCreate) {
  auto grid = Run("foo; CREATE TABLE t (num INT)");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kUnknownWord, msg::kUnknownWord, ""}));
  EXPECT_EQ(db_.Read("T.xml"), Table(R"(<table fields="num" types="integer">)"));
  EXPECT_EQ(log_.Count(), 2);  // the error and its cause line, no success line
}

TEST_F(CreateTableTest, AWriteThatFailsIsAFailureAndLeavesNoTable) {
  // Files of this process may hold no more than 16 bytes: the prolog line
  // fails, at the latest when the file is closed.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string message = Message("CREATE TABLE t (id INT)");
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(message, msg::kFindingTable);
  EXPECT_EQ(db_.Entries(), Strings{});
}

class DropTableTest : public CreateTableTest {};

TEST_F(DropTableTest, MovesTheTableAsTheFolderSpellsItToItsBackup) {
  db_.Write("Person.xml", "table\r\n");
  db_.Write("Person.xml.bak", "older\r\n");
  auto grid = Run("DROP TABLE person");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kSuccess, ""}));
  EXPECT_EQ(NewestLogText(), msg::kSuccess);
  EXPECT_EQ(grid->TableFile, "Person.xml");
  EXPECT_EQ(grid->BackupFile, "Person.xml.bak");
  EXPECT_EQ(db_.Entries(), Strings{"Person.xml.bak"});
  EXPECT_EQ(db_.Read("Person.xml.bak"), "table\r\n");

  // Only the backup is left: there is no table to drop.
  grid = Run("DROP TABLE person");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kTableNotExists, ""}));
  EXPECT_EQ(log_.LastError, msg::kTableNotExists);
  EXPECT_EQ(grid->BackupFile, "");
  EXPECT_EQ(db_.Read("Person.xml.bak"), "table\r\n");
}

TEST_F(DropTableTest, ARenameThatFailsIsReportedAndKeepsTheTable) {
  // A folder in place of the backup cannot be deleted or replaced by a file.
  db_.Write("t.xml", "table\r\n");
  fs::create_directory(db_.Path() + "t.xml.bak");
  db_.Write("t.xml.bak/inside", "x");
  auto grid = Run("DROP TABLE t");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kFindingTable, ""}));
  EXPECT_EQ(grid->BackupFile, "");
  EXPECT_EQ(db_.Read("t.xml"), "table\r\n");
}

TEST_F(DropTableTest, NamesThatWouldLeaveTheFolderTouchNoFile) {
  // The database is db/data/. A folder named by a double quote lets the
  // quoted token "/../../x" climb out of it to db/x".xml; a NUL byte would
  // cut the path of t<NUL>.xml down to the file t, whose "backup" path is
  // cut to the same file.
  const std::string data = db_.Path() + "data/";
  fs::create_directories(data + "\"");
  db_.Write("x\".xml", "outside\r\n");
  db_.Write("data/t", "table\r\n");
  struct Case {
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {R"(CREATE TABLE "/../../y" (id INT))", msg::kFindingTable},
      {R"(DROP TABLE "/../../x")", msg::kTableNotExists},
      {std::string("CREATE TABLE u\0v (id INT)", 25), msg::kFindingTable},
      {std::string("DROP TABLE t\0", 13), msg::kTableNotExists},
  };
  for (const Case& c : cases) {
    log_.LastError.clear();
    TStrGrid grid;
    grid.DataBasePath = data;
    grid.Execute(c.script);
    EXPECT_EQ(Items(grid), (Strings{"Result", c.message, ""})) << c.script;
    EXPECT_EQ(db_.Entries(), (Strings{"data", "x\".xml"})) << c.script;
    EXPECT_EQ(db_.Read("x\".xml"), "outside\r\n");
    EXPECT_EQ(db_.Read("data/t"), "table\r\n");
    EXPECT_TRUE(fs::is_empty(data + "\""));
    // Beside the folder's lock file, which every change takes.
    EXPECT_EQ(std::count_if(fs::directory_iterator(data), fs::directory_iterator(),
                            [](const fs::directory_entry& e) {
                              return e.path().filename() != ".quorvane.lock";
                            }),
              2);
  }
}

TEST_F(DropTableTest, AMissingDatabaseFolderIsReportedByBothStatements) {
  TStrGrid grid;
  grid.DataBasePath = db_.Path() + "missing/";
  grid.Execute("CREATE TABLE t (id INT); DROP TABLE t");
  EXPECT_EQ(Items(grid),
            (Strings{"Result", msg::kFindingTable, msg::kTableNotExists, ""}));
  EXPECT_FALSE(db_.Exists("missing"));
}

TEST_F(CreateTableTest, AFolderNamedLikeATableIsNoTableFile) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      // No table file: nothing is moved, nothing can be undone.
      {"DROP TABLE people", msg::kTableNotExists},
      // No table file exists, so the table file is created, which fails.
      {"CREATE TABLE people (name TEXT)", msg::kFindingTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::filesystem::remove_all(db_.Path() + "people.xml");
    std::filesystem::remove_all(db_.Path() + "people.xml.bak");
    std::filesystem::create_directory(db_.Path() + "people.xml");

    auto grid = Run(c.script);
    ASSERT_TRUE(grid->IsMessageGrid());
    EXPECT_EQ(grid->Get(1), c.message);
    EXPECT_EQ(log_.LastError, c.message);
    EXPECT_EQ(grid->BackupFile, "");
    EXPECT_TRUE(std::filesystem::is_directory(db_.Path() + "people.xml"));
    EXPECT_FALSE(db_.Exists("people.xml.bak"));
  }
}

// CREATE TABLE looks for a table file of the name in any letter case. When
// a file of the name is there but cannot be examined, the statement fails
// and creates nothing: it must not make a second table beside it.
TEST_F(CreateTableTest, CreateBesideATableThatCannotBeExaminedFails) {
  db_.Write("Pets.xml", testing::PeopleTable());
  {
    fault::Scope scope;
    fault::FailEvery(fault::Op::kStat, EIO);
    EXPECT_EQ(Message("CREATE TABLE pets (id INT, name TEXT)"), msg::kFindingTable);
  }
  EXPECT_EQ(db_.Entries(), std::vector<std::string>{"Pets.xml"});
  EXPECT_EQ(db_.Read("Pets.xml"), testing::PeopleTable());
  // A folder of the name, which can be examined, is no table: CREATE goes
  // ahead.
  std::filesystem::create_directory(db_.Path() + "Dogs.xml");
  EXPECT_EQ(Message("CREATE TABLE dogs (id INT)"), msg::kSuccess);
  EXPECT_EQ(db_.Entries(),
            (std::vector<std::string>{"Dogs.xml", "Pets.xml", "dogs.xml"}));
}

}  // namespace
}  // namespace qv
