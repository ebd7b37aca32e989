// Every error a run reports is preceded in the log by a cause line that
// names the statement and says in words what went wrong; the reported
// message, the result and the files stay as they are without it. The
// dataset also tells which statement failed first and where its text lies.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "dataset/dataset_fixture.h"
#include "engine/messages.h"
#include "platform/fault_injection.h"
#include "platform/folder_lock.h"

namespace qv::testing {
namespace {

class QuorvaneCauseTest : public QuorvaneTest {
 protected:
  void SetUp() override { db_.Write("people.xml", People()); }

  static std::string People() {
    return TableText(
        R"(<table fields="id,name,city,age" types="autoinc,string,string,integer" lastid="1">)",
        {{"0", "Ann", "Rome", "42"}, {"1", "Bob", "Oslo", "old"}});
  }
  // Every file of the folder and its bytes; the lock file a change leaves
  // holds nothing.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : db_.Entries())
      if (name != kFolderLockName) files[name] = db_.Read(name);
    return files;
  }
  // The log's lines without their time stamps, newest first.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const TLogFile& log = Probe(*ds_).LogFile();
    const size_t stamp = LogTimeStamp().size() + 1;
    for (int i = 0; i < log.Count(); ++i)
      lines.push_back(log.Get(i).size() > stamp ? log.Get(i).substr(stamp) : "");
    return lines;
  }
  std::string SpanText(const FailedStatement& failed) const {
    return ds_->Sql.substr(failed.begin, failed.end - failed.begin);
  }
};

TEST_F(QuorvaneCauseTest, FirstFailureNamesTheFirstStatementThatFailed) {
  struct Case {
    const char* sql;
    int number;  // 0: no failure
    const char* text;
  } cases[] = {
      {"SELECT * FROM people;\nSELECT name FROM people", 0, ""},
      {"", 0, ""},
      {"SELECT * FROM people;\n  foo bar ;SELECT * FROM people", 2, "foo bar"},
      {"foo;\n# second\nbar", 1, "foo"},
      {"SELECT * FROM people;\nDROP TABLE # cut short\n;SELECT 1", 2, "DROP TABLE"},
      {"SELECT 1;;", 1, "SELECT 1"},
      {"SELECT * FROM people;;x", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(c.sql);
    const std::optional<FailedStatement> failed = ds_->FirstFailure();
    if (c.number == 0) {
      EXPECT_FALSE(failed);
      EXPECT_EQ(ds_->LastError(), "");
      continue;
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->number, c.number);
    EXPECT_EQ(SpanText(*failed), c.text);
    EXPECT_NE(ds_->LastError(), "");
  }
}

// One failing script per kind of cause. Each checks the cause line's
// statement and the word it names, that the cause lies just below an
// error line, and that LastError and the table file are what they are
// without cause lines.
TEST_F(QuorvaneCauseTest, EachKindOfFailureNamesItsCause) {
  struct Case {
    const char* name;
    std::string sql;
    int number;
    std::string names;  // a piece of the cause line's reason
    std::string last_error;
    std::function<void()> arm = [] {};
    bool writes = false;  // the statement still writes its record
    bool locked = false;  // another program holds the folder's lock
  };
  const std::string db = db_.Path();
  const std::string fields = " (fields: id, name, city, age)";
  const std::vector<Case> cases = {
      {"unknown table", "SELECT * FROM peple", 1, "no table \"peple\" in " + db,
       msg::kUnknownWord},
      {"unknown field in the column list",
       "SELECT * FROM people;\nSELECT nme, age FROM people", 2,
       "people has no field \"nme\"" + fields, msg::kUnknownWord},
      {"a function is no field", "SELECT count(*) FROM people", 1,
       "people has no field \"count\"", msg::kUnknownWord},
      {"unknown field in WHERE", "SELECT * FROM people WHERE nmae = 'Ann'", 1,
       "people has no field \"nmae\"" + fields, msg::kUnknownWord},
      {"unknown field in SET", "SELECT * FROM people; UPDATE people SET nmae = 'x'", 2,
       "people has no field \"nmae\"" + fields, msg::kFindingTable},
      {"unknown column in ORDER BY", "SELECT name FROM people ORDER BY nmae", 1,
       "\"nmae\" after ORDER BY is no column of the result (columns: name)",
       msg::kBadOrderParam},
      {"unknown statement word", "SELECT * FROM people;\n  SELEC * FROM people", 2,
       "\"SELEC\" is not a statement word", msg::kUnknownWord},
      {"byte-order mark", "\xEF\xBB\xBFSELECT * FROM people", 1, "byte-order mark",
       msg::kUnknownWord},
      {"value not a whole number", "SELECT * FROM people WHERE age > x", 1,
       "\"x\" is not a whole number, and age is an integer field", msg::kInWhere},
      {"stored value not a whole number", "SELECT * FROM people WHERE age > 20", 1,
       "\"old\" is not a whole number, and age is an integer field", msg::kInWhere},
      {"statement cut short", "SELECT * FROM people; DROP TABLE", 2,
       "ends before its table name", msg::kIncompleteStatement},
      {"empty statement", "SELECT * FROM people;; SELECT 1", 2, "the statement is empty",
       msg::kIncompleteStatement},
      {"SET cut short", "UPDATE people SET", 1, "ends before its field to set",
       msg::kFindingTable},
      {"fewer values than fields", "INSERT INTO people VALUES (5, 'Cy')", 1,
       "VALUES gives 2 values for the 4 fields of people.xml", msg::kDefinitionOfValues,
       [] {}, true},
      {"one value for several fields", "INSERT INTO people VALUES (5)", 1,
       "VALUES gives 1 value for the 4 fields of people.xml", msg::kDefinitionOfValues,
       [] {}, true},
      {"dropping a table that is not there", "DROP TABLE nosuch", 1,
       "no table \"nosuch\" in " + db, msg::kTableNotExists},
      {"creating a table that is there", "CREATE TABLE People (id INT)", 1,
       "exists already as " + db + "people.xml", msg::kExistingTable},
      {"a file that cannot be read", "SELECT * FROM people", 1,
       "Cannot read " + db + "people.xml: Input/output error", msg::kUnknownWord,
       [] { fault::FailEvery(fault::Op::kRead, EIO); }},
      {"a file that cannot be written", "SELECT * FROM people; DELETE FROM people", 2,
       "No space left on device", msg::kFindingTable,
       [] { fault::FailEvery(fault::Op::kWrite, ENOSPC); }},
      {"a folder that cannot be listed", "SELECT * FROM people", 1,
       "Cannot list folder " + db + ": Permission denied",
       "Error: Cannot list folder " + db + ": Permission denied",
       [] { fault::FailEvery(fault::Op::kList, EACCES); }},
      {"a table that is locked", "SELECT * FROM people;\nDELETE FROM people", 2,
       "another program kept the folder locked for 0.05 s", msg::kFindingTable, [] {},
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto files = Files();
    {
      std::optional<FolderLock> other;
      if (c.locked) {
        FolderLock::SetDefaultWait(std::chrono::milliseconds(50));
        other.emplace(db);
      }
      fault::Scope scope;
      c.arm();
      Run(c.sql);
      FolderLock::SetDefaultWait(std::chrono::milliseconds(10'000));
    }
    EXPECT_EQ(ds_->LastError(), c.last_error);
    ASSERT_FALSE(ds_->Causes().empty());
    const std::string& cause = ds_->Causes().front();
    const std::string prefix = "Cause: statement " + std::to_string(c.number);
    EXPECT_EQ(cause.rfind(prefix, 0), 0u) << cause;
    EXPECT_NE(cause.find(c.names), std::string::npos) << cause;
    // The cause line lies just below (is older than) the error it explains.
    const std::vector<std::string> lines = LogLines();
    size_t at = 0;
    while (at < lines.size() && lines[at] != cause) ++at;
    ASSERT_LT(at, lines.size());
    ASSERT_GT(at, 0u);
    EXPECT_EQ(lines[at - 1].rfind("Error: ", 0), 0u) << lines[at - 1];
    ASSERT_TRUE(ds_->FirstFailure());
    EXPECT_EQ(ds_->FirstFailure()->number, c.number);
    // A change that failed may have left the backup it made first, a copy
    // of the table; nothing else differs.
    std::map<std::string, std::string> after = Files();
    if (!files.contains("people.xml.bak") && after.contains("people.xml.bak")) {
      EXPECT_EQ(after["people.xml.bak"], files.at("people.xml"));
      after.erase("people.xml.bak");
    }
    if (!c.writes) {
      EXPECT_EQ(after, files);
    }
    db_.Write("people.xml", People());
    std::filesystem::remove(db + "people.xml.bak");
  }
}

// A word of the statement holding a line break or another control byte
// is shown escaped, so that each cause stays one line of the log file.
TEST_F(QuorvaneCauseTest, ControlBytesInAStatementKeepEachCauseOnOneLine) {
  const struct {
    const char* sql;
    const char* shown;
  } cases[] = {
      {"SELECT * FROM people WHERE age > 'a\nb'", "\"a\\nb\" is not a whole number"},
      {"SELECT * FROM people WHERE age = 'x\r\nSELECT * FROM peple", "\\r\\n"},
      {"SELECT * FROM pe\x01ple", "no table \"pe\\x01ple\""},
      {"SELECT * FROM people WHERE n\x7Fme\t= 'x'", "no field \"n\\x7Fme\""},
      {"SELECT * FROM people WHERE age > '\xE9t\xE9'", "\"\xE9t\xE9\" is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(c.sql);
    ASSERT_FALSE(ds_->Causes().empty());
    EXPECT_NE(ds_->Causes().front().find(c.shown), std::string::npos)
        << ds_->Causes().front();
    // The log as its file holds it: one CR LF per entry, and no other
    // control byte in any entry.
    const std::string text = ds_->LogText();
    size_t line_ends = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (text.compare(i, 2, "\r\n") == 0) {
        ++line_ends;
        ++i;
      } else {
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "byte " << int(byte) << " at " << i;
      }
    }
    EXPECT_EQ(line_ends, size_t(Probe(*ds_).LogFile().Count())) << text;
  }
}

}  // namespace
}  // namespace qv::testing
