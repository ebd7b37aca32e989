// Changes that only add records (INSERT, a run of INSERTs, an import into
// an existing table) copy a table in the written layout in the kernel and
// patch it; every other table goes through the line by line pass. Either
// way the files, results and log must be byte for byte what the line by
// line pass gives: each case runs once each way, on random tables whose
// header changes length (lastid 9 -> 10, 99 -> 100) and on layouts the
// short way must leave alone.
#include "engine/append_clone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <random>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/exec_import.h"
#include "support/import_rows.h"

namespace qv::testing {
namespace {

// Whether changes take the short way for the scope's duration.
class Cloning {
 public:
  explicit Cloning(AppendCloning when) { SetAppendCloning(when); }
  ~Cloning() { SetAppendCloning(AppendCloning::kWhereItPays); }
};

struct RandomTable {
  std::vector<std::string> names;
  std::string text;
};

// A table of `records` records with `fields` fields; the first is
// auto-increment when `last_id` is given (the text after lastid=, or
// empty for a header without one).
RandomTable MakeTable(std::mt19937& random, int fields, int records, bool autoinc,
                      const std::string& last_id) {
  RandomTable table;
  std::string names, types;
  for (int f = 0; f < fields; ++f) {
    table.names.push_back("f" + std::to_string(f));
    names += (f ? "," : "") + table.names.back();
    types += f ? ",string" : (autoinc ? "autoinc" : "string");
  }
  std::string header = "<table fields=\"" + names + "\" types=\"" + types + "\"";
  if (!last_id.empty()) header += " lastid=\"" + last_id + "\"";
  header += ">";
  // Values as stored: letters, blanks, quotes, and now and then a CR
  // alone, which a table keeps inside a value.
  const std::string alphabet = "abcXYZ019 -.'\"\r";
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < records; ++r) {
    std::vector<std::string> row;
    for (int f = 0; f < fields; ++f) {
      std::string value;
      for (int n = int(random() % 12); n > 0; --n)
        value += alphabet[random() % alphabet.size()];
      row.push_back(value);
    }
    rows.push_back(row);
  }
  table.text = TableText(header, rows);
  return table;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What a change left: every file of the folder, the messages and the log.
struct Outcome {
  std::vector<std::string> entries;
  std::string table, backup, messages, log;
  bool operator==(const Outcome&) const = default;
};

// An import reads its rows twice (checked, then written), or once after
// counting them.
enum class Change { kInsert, kInsertRun, kImport, kImportOnce };

class AppendCloneTest : public EngineTest {
 protected:
  Outcome Apply(const RandomTable& table, Change change) {
    TempFolder folder;
    folder.Write("t.xml", table.text);
    folder.Write("t.xml.bak", "the backup of the change before\r\n");
    Outcome out;
    const int fields = int(table.names.size());
    auto values = [&](int k) {
      std::string list;
      for (int f = 0; f < fields; ++f)
        list += (f ? ", '" : "'") + std::to_string(k) + "v" + std::to_string(f) + "'";
      return "INSERT INTO t VALUES (" + list + ")";
    };
    if (change == Change::kImport || change == Change::kImportOnce) {
      try {
        TableImport import(folder.Path(), "t");
        std::vector<std::string> columns(table.names.begin() + 1, table.names.end());
        import.MapColumns(columns);
        ImportRowList rows(
            std::vector<std::vector<std::string>>(
                3, std::vector<std::string>(columns.size(), "imported")),
            change == Change::kImport ? ImportRowList::kTwice : ImportRowList::kCounted);
        out.messages = std::to_string(import.Add(rows).records);
      } catch (const std::exception& e) {
        out.messages = e.what();
      }
    } else {
      log_.LastError.clear();
      TStrGrid grid;
      grid.DataBasePath = folder.Path();
      grid.Execute(change == Change::kInsert
                       ? values(0)
                       : values(0) + "; " + values(1) + "; " + values(2));
      for (const std::string& item : Items(grid)) out.messages += item + "|";
    }
    out.log = log_.LastError;
    out.entries = folder.Entries();
    out.table = folder.Read("t.xml");
    out.backup = folder.Read("t.xml.bak");
    return out;
  }

  // Runs `change` both ways; returns whether the short way was taken.
  bool Compare(const RandomTable& table, Change change, const std::string& what) {
    Outcome full;
    {
      Cloning never(AppendCloning::kNever);
      full = Apply(table, change);
    }
    // Scanned and copied on any file system, as on one that shares extents.
    Cloning always(AppendCloning::kAlways);
    const uint64_t before = TablesCloned();
    const Outcome cloned = Apply(table, change);
    EXPECT_EQ(cloned.table, full.table) << what;
    EXPECT_EQ(cloned.backup, full.backup) << what;
    EXPECT_EQ(cloned.messages, full.messages) << what;
    EXPECT_EQ(cloned.log, full.log) << what;
    EXPECT_EQ(cloned.entries, full.entries) << what;
    return TablesCloned() > before;
  }
};

TEST_F(AppendCloneTest, RandomTablesGetTheBytesOfTheFullPass) {
  std::mt19937 random(2026);
  // lastid values whose successor is longer, the largest id, none at all.
  const std::vector<std::string> last_ids = {"",   "-1",  "8",         "9",
                                             "99", "998", "2147483647"};
  for (int round = 0; round < 14; ++round) {
    const std::string last_id = last_ids[size_t(round) % last_ids.size()];
    const int fields = 1 + int(random() % 4);
    const int records = round % 5 == 0 ? 0 : int(random() % 40);
    const bool autoinc = round % 3 != 0;
    const RandomTable table = MakeTable(random, fields, records, autoinc, last_id);
    for (Change change :
         {Change::kInsert, Change::kInsertRun, Change::kImport, Change::kImportOnce}) {
      const std::string what = "round " + std::to_string(round) + " change " +
                               std::to_string(int(change)) + " lastid " + last_id;
      // Every such table is in the written layout; only a lastid with no id
      // after it fails (or refuses the import) before anything is made.
      const bool import = change == Change::kImport || change == Change::kImportOnce;
      const bool fails = last_id == "2147483647" && (!import || autoinc);
      EXPECT_EQ(Compare(table, change, what), !fails) << what;
    }
  }
}

// A header line longer than the first look at the file (64 KiB).
TEST_F(AppendCloneTest, AWideTableIsCopiedToo) {
  std::mt19937 random(11);
  const RandomTable wide = MakeTable(random, 12000, 2, true, "1");
  ASSERT_GT(wide.text.find('\n', kProlog.size() + 2), size_t{1} << 16);
  EXPECT_TRUE(Compare(wide, Change::kImport, "a wide table"));
}

TEST_F(AppendCloneTest, OtherLayoutsTakeTheFullPass) {
  std::mt19937 random(7);
  const RandomTable people = MakeTable(random, 3, 5, true, "9");
  const std::string& text = people.text;
  const std::string closing = "</table>\r\n";
  const std::string cut_short =
      text.substr(0, text.rfind("\t</record>\r\n")) + closing;  // last block open
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"lines ended by LF alone", Replaced(text, "\r\n", "\n")},
      {"one line ended by LF alone",
       Replaced(text, "\t</record>\r\n\t<record>", "\t</record>\n\t<record>")},
      {"a blank line before the header",
       Replaced(text, kProlog + "\r\n", kProlog + "\r\n\r\n")},
      {"no prolog line", text.substr(kProlog.size() + 2)},
      {"a line after the closing line", text + "\r\n"},
      {"two closing lines", Replaced(text, "\t</record>\r\n\t<record>",
                                     "\t</record>\r\n" + closing + "\t<record>")},
      {"the last block cut short", cut_short},
      {"a closing line in capitals", Replaced(text, closing, "</TABLE>\r\n")},
      {"no closing line", text.substr(0, text.size() - closing.size())},
      {"a stored value holding <table", Replaced(text, "<field>", "<field><table")},
      {"a header holding a CR", Replaced(text, " types=", "\r types=")},
  };
  for (const Case& c : cases) {
    RandomTable table = people;
    table.text = c.text;
    // In a run, the statements after the first find the table the first
    // one's full pass wrote, in the written layout again.
    for (Change change :
         {Change::kInsert, Change::kInsertRun, Change::kImport, Change::kImportOnce}) {
      const bool cloned = Compare(table, change, c.what);
      if (change != Change::kInsertRun) {
        EXPECT_FALSE(cloned) << c.what << " change " << int(change);
      }
    }
  }
}

// The stamp a change leaves vouches for the table's body until the file
// is written again: a change to the bytes that keeps the size and the time
// of change is taken on trust, any other sends the table back to a scan.
TEST_F(AppendCloneTest, TheStampVouchesOnlyForTheFileAsWritten) {
  Cloning always(AppendCloning::kAlways);
  std::mt19937 random(3);
  db_.Write("t.xml", MakeTable(random, 2, 4, true, "3").text);
  ASSERT_EQ(Message("INSERT INTO t VALUES (0, 'a')"), "4");
  const std::string path = db_.Path() + "t.xml";
  char stamp[96];
  if (::getxattr(path.c_str(), "user.quorvane.layout", stamp, sizeof stamp) <= 0)
    GTEST_SKIP() << "this file system keeps no extended attributes";

  // Two closing lines the same size as two field lines would be.
  const auto forge = [&](const std::string& value, bool keep_time) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::string bytes = db_.Read("t.xml");
    const size_t at = bytes.find("\t\t<field>" + value + "</field>\r\n");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 20, "</table>\r\n</table>\r\n");
    db_.Write("t.xml", bytes);
    if (keep_time) {
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  };
  forge("a", true);
  uint64_t before = TablesCloned();
  ASSERT_EQ(Message("INSERT INTO t VALUES (0, 'b')"), "5");
  EXPECT_EQ(TablesCloned(), before + 1) << "the stamp was not trusted";

  forge("b", false);
  before = TablesCloned();
  ASSERT_EQ(Message("INSERT INTO t VALUES (0, 'c')"), "6");
  EXPECT_EQ(TablesCloned(), before) << "a table written since was trusted";
}

}  // namespace
}  // namespace qv::testing
