// The fault sweep shared by the engine's and the dataset's fault tests:
// every changing statement kind runs on a small table, first to count its
// file operations, then once with each operation failing in turn (and once
// more with every later one failing too, as on a disk gone bad). After
// each run the table file must hold the state before the statement or,
// when the statement reported success, the state after it; the backup is
// the table as it was after a success, and after a failure byte for byte
// the one the change before left (unless the last rename failed, which
// leaves the table its own backup); no scratch file is left (a disk gone
// bad may keep one, since deleting it fails too); and the undo, when
// offered, brings back the state before the last change made: the
// statement's, or after a failure the one before it (which a caller may
// offer through `after_reset`), or nothing for a table that is its own
// backup. Writers flush every 16 KiB here,
// so the big table's rewrite also has background flushes to fail, and
// changes cut their blocks into chunks of 16 KiB, so that its UPDATE goes
// through the chunk workers. A script
// of INSERTs, which the engine makes in one pass, is swept too: each
// statement's record must be in the table exactly when it reported
// success.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/append_clone.h"
#include "engine/change_chunks.h"
#include "engine/engine_fixture.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

namespace qv::testing {

struct SweepStatement {
  std::string sql;
  std::string table;  // the table file the statement changes
  bool big = false;   // people.xml is BigPeopleTable(), else PeopleTable()
  // A script of INSERTs into people, statements separated by ";", which
  // the engine makes in one pass: each statement's record must be in the
  // table exactly when the statement reported success.
  bool script = false;
  // people.xml with its lines ended by LF alone, which an INSERT cannot
  // copy as it stands and rewrites line by line.
  bool bare_lf = false;
  // An addition made by copying the table in the kernel, on any file
  // system (see AppendCloning), instead of where it pays.
  bool copied = false;
};

// A people table large enough that reading and writing it takes several
// calls each, so that failures strike in the middle of the stream too.
inline std::string BigPeopleTable(int records) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < records; ++i)
    rows.push_back(
        {std::to_string(i), "name" + std::to_string(i), std::to_string(i % 90)});
  return TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid=")" +
          std::to_string(records - 1) + "\">",
      rows);
}

inline const std::vector<SweepStatement>& SweepStatements() {
  static const std::vector<SweepStatement> statements = {
      {"INSERT INTO people (name, age) VALUES ('Di', 25)", "people.xml", false, false,
       false, true},
      {"INSERT INTO people VALUES (7, 'Ed', 50)", "people.xml"},
      {"DELETE FROM people WHERE age < 20", "people.xml"},
      {"UPDATE people SET name = 'Zoe' WHERE id = 2", "people.xml"},
      {"CREATE TABLE pets (id INT AUTO_INCREMENT, name TEXT)", "pets.xml"},
      {"DROP TABLE people", "people.xml"},
      {"UPDATE people SET name = 'Zoe' WHERE age < 30", "people.xml", true},
      {"INSERT INTO people (name, age) VALUES ('Di', 25)", "people.xml", true, false,
       false, true},
      {"INSERT INTO people (name, age) VALUES ('Di', 25)", "people.xml", false, false,
       true},
      {"INSERT INTO people (name, age) VALUES ('Di', 25);"
       "INSERT INTO people VALUES (7, 'Ed', 50);"
       "INSERT INTO people (name) VALUES ('Flo')",
       "people.xml", false, true},
      {"INSERT INTO people (name, age) VALUES ('Di', 25);"
       "INSERT INTO people VALUES (7, 'Ed', 50);"
       "INSERT INTO people (name) VALUES ('Flo')",
       "people.xml", false, true, false, true},
  };
  return statements;
}

struct SweepOutcome {
  bool success = false;       // the statement reported success
  bool undo_offered = false;  // and left a backup to undo
  // The undo offered is that of the change before the run (see
  // after_reset), the run having offered none of its own.
  bool undo_is_earlier = false;
  // For a script: whether each statement reported success, when known
  // (a run that an error ended may not tell).
  std::vector<bool> statements_ok;
};

// Each statement's success read from the result rows of a script of
// statements that all leave a message (an INSERT into people leaves its id
// or an error), from item `first` of `rows` on.
inline std::vector<bool> MessagesSucceeded(const StringList& rows, int first,
                                           int statements) {
  std::vector<bool> ok;
  for (int i = 0; i < statements; ++i) {
    const int item = first + i;
    ok.push_back(item < rows.Count() && rows.Get(item).rfind("Error", 0) != 0 &&
                 !rows.Get(item).empty());
  }
  return ok;
}

// The statements of a sweep script.
inline std::vector<std::string> ScriptStatements(const std::string& sql) {
  std::vector<std::string> statements;
  size_t from = 0;
  for (size_t at; (at = sql.find(';', from)) != std::string::npos; from = at + 1)
    statements.push_back(sql.substr(from, at - from));
  statements.push_back(sql.substr(from));
  return statements;
}

struct SweepFigures {
  int points = 0;
  int sticky_points = 0;
  int succeeded = 0;
  int failed = 0;
  int undone = 0;
  int scratch_left_sticky = 0;
  int records_lost = 0;

  void Print(const char* who) const {
    std::printf(
        "%s fault injection: %zu statements, %d fault points tried (and %d with every "
        "later call failing too), %d reported success, %d reported failure, %d undone, "
        "%d scratch files left by disks gone bad, records lost: %d\n",
        who, SweepStatements().size(), points, sticky_points, succeeded, failed, undone,
        scratch_left_sticky, records_lost);
  }
};

class FaultSweep {
 public:
  using RunFn = std::function<SweepOutcome(const std::string& sql)>;
  using UndoFn = std::function<void()>;
  using PrepareFn = std::function<void()>;

  // `prepare`, when given, runs before each run, while nothing is made to
  // fail; `after_reset` once the files of the start are written (people.xml
  // and, as the change before left it, its backup).
  FaultSweep(const TempFolder& db, RunFn run, UndoFn undo, PrepareFn prepare = {},
             PrepareFn after_reset = {})
      : db_(db),
        run_(std::move(run)),
        undo_(std::move(undo)),
        prepare_(std::move(prepare)),
        after_reset_(std::move(after_reset)) {}

  void Reset(const SweepStatement& s) const {
    if (prepare_) prepare_();
    for (const std::string& name : db_.Entries())
      std::filesystem::remove(db_.Path() + name);
    db_.Write("people.xml", Start(s));
    db_.Write("people.xml.bak", kOlderBackup);
    if (after_reset_) after_reset_();
  }

  // Counts the operations of `s`, then fails each in turn.
  void Statement(const SweepStatement& s, SweepFigures& figures) const {
    struct SmallFlushInterval {
      SmallFlushInterval() {
        SetFlushInterval(16 << 10);
        SetChangeChunkSize(16 << 10);
      }
      ~SmallFlushInterval() {
        SetFlushInterval(size_t{1} << 23);
        SetChangeChunkSize(size_t{1} << 20);
      }
    } small_flush_interval;
    struct Copying {
      explicit Copying(bool on) {
        if (on) SetAppendCloning(AppendCloning::kAlways);
      }
      ~Copying() { SetAppendCloning(AppendCloning::kWhereItPays); }
    } copying(s.copied);
    Reset(s);
    const std::optional<std::string> before = File(s.table);
    int64_t operations = 0;
    {
      fault::Scope scope;
      fault::StartCounting();
      SweepOutcome clean = run_(s.sql);
      fault::Stop();
      operations = fault::Count();
      ASSERT_TRUE(clean.success) << s.sql;
    }
    const std::optional<std::string> after = File(s.table);
    ASSERT_NE(after, before) << s.sql;
    ASSERT_GT(operations, 0) << s.sql;
    // An INSERT copies the big table in the kernel and writes one record:
    // there is nothing to flush on the way.
    if (s.big && s.sql.rfind("INSERT", 0) != 0) {
      ASSERT_GT(fault::Count(fault::Op::kFlush), 0) << s.sql;
    }
    if (s.script) {
      // The table after each subset of the statements run cleanly, the
      // bits of the index naming the statements run.
      const std::vector<std::string> statements = ScriptStatements(s.sql);
      subset_tables_.assign(size_t{1} << statements.size(), std::nullopt);
      for (size_t mask = 0; mask < subset_tables_.size(); ++mask) {
        std::string sql;
        for (size_t i = 0; i < statements.size(); ++i)
          if (mask & (size_t{1} << i)) sql += statements[i] + ";";
        Reset(s);
        if (!sql.empty()) {
          ASSERT_TRUE(run_(sql).success) << sql;
        }
        subset_tables_[mask] = File(s.table);
      }
      ASSERT_EQ(subset_tables_.back(), after) << s.sql;
    }
    for (int64_t k = 1; k <= operations; ++k) {
      if (s.script) {
        FailScriptAt(s, k, false, figures);
        ++figures.points;
        FailScriptAt(s, k, true, figures);
        ++figures.sticky_points;
        continue;
      }
      FailAt(s, k, false, before, after, figures);
      ++figures.points;
      FailAt(s, k, true, before, after, figures);
      ++figures.sticky_points;
    }
  }

 private:
  static inline const std::string kOlderBackup = "older backup\r\n";

  static const std::string& Start(const SweepStatement& s) {
    static const std::string small = PeopleTable();
    static const std::string big = BigPeopleTable(4000);
    static const std::string bare_lf = [] {
      std::string text = PeopleTable();
      for (size_t at = text.find("\r\n"); at != std::string::npos;
           at = text.find("\r\n", at))
        text.erase(at, 1);
      return text;
    }();
    return s.bare_lf ? bare_lf : s.big ? big : small;
  }
  static int Records(const std::optional<std::string>& table) {
    if (!table) return 0;
    int count = 0;
    for (size_t at = table->find("<record>"); at != std::string::npos;
         at = table->find("<record>", at + 1))
      ++count;
    return count;
  }
  std::optional<std::string> File(const std::string& name) const {
    if (!db_.Exists(name)) return std::nullopt;
    return db_.Read(name);
  }
  // Whether people.xml and its backup are one file, as a change whose
  // last rename failed leaves them.
  // Only the last rename of a change, failing (its look at both names or
  // the rename itself), may leave them so: the backup goes in place only
  // once the new table is whole.
  bool TableIsItsOwnBackup(const std::string& where) const {
    const bool one_file =
        SameFile(db_.Path() + "people.xml", db_.Path() + "people.xml.bak")
            .value_or(false);
    EXPECT_TRUE(!one_file || first_failed_ == fault::Op::kStat ||
                first_failed_ == fault::Op::kRename)
        << where << ": the table is its own backup";
    return one_file;
  }
  std::vector<std::string> ScratchFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : db_.Entries())
      if (name != "people.xml" && name != "people.xml.bak" && name != "pets.xml")
        found.push_back(name);
    return found;
  }

  // Runs `s` from its start with operation k (and with `sticky` every
  // later one) failing; `where` names the run for the test's messages.
  SweepOutcome RunFailing(const SweepStatement& s, int64_t k, bool sticky,
                          std::string& where) const {
    Reset(s);
    SweepOutcome outcome;
    {
      fault::Scope scope;
      fault::FailAt(k, sticky);
      outcome = run_(s.sql);
      fault::Stop();
      EXPECT_GE(fault::Failed(), 1);
      first_failed_ = fault::FirstFailed();
    }
    where = s.sql + " with operation " + std::to_string(k) + " (" +
            fault::OpName(fault::FirstFailed()) + ")" +
            (sticky ? " and all later ones" : "") + " failing";
    return outcome;
  }

  void FailAt(const SweepStatement& s, int64_t k, bool sticky,
              const std::optional<std::string>& before,
              const std::optional<std::string>& after, SweepFigures& figures) const {
    std::string where;
    const SweepOutcome outcome = RunFailing(s, k, sticky, where);
    const std::optional<std::string> expected = outcome.success ? after : before;
    const std::optional<std::string> state = File(s.table);
    EXPECT_EQ(state, expected) << where;
    figures.records_lost += std::max(0, Records(expected) - Records(state));
    const std::optional<std::string> backup = File("people.xml.bak");
    const bool one_file = TableIsItsOwnBackup(where);
    // A change of people that reported success left the table as it was
    // as the backup; anything else left the backup the change before left.
    const bool backed_up = outcome.success && s.table == "people.xml";
    if (backed_up) {
      EXPECT_EQ(backup, Start(s)) << where;
    } else {
      EXPECT_TRUE(backup == kOlderBackup || (!outcome.success && one_file)) << where;
    }
    CountOutcome(outcome, sticky, where, figures);
    if (outcome.undo_offered) {
      const std::optional<std::string> people = File("people.xml");
      undo_();
      ++figures.undone;
      if (one_file) {
        EXPECT_EQ(File("people.xml"), people) << where << ", after the undo";
      } else if (!outcome.undo_is_earlier) {
        EXPECT_TRUE(backed_up) << where;
        EXPECT_EQ(File(s.table), before) << where << ", after the undo";
        figures.records_lost += std::max(0, Records(before) - Records(File(s.table)));
      } else if (backed_up) {
        // The change before is no longer the last one: its undo is refused.
        EXPECT_EQ(File("people.xml"), people) << where << ", after the undo";
      } else {
        // The undo of the change before still holds.
        EXPECT_EQ(File("people.xml"), kOlderBackup) << where << ", after the undo";
      }
    }
  }

  // No scratch file is left (a disk gone bad may keep one, which is
  // counted), and the outcome goes into the figures.
  void CountOutcome(const SweepOutcome& outcome, bool sticky, const std::string& where,
                    SweepFigures& figures) const {
    if (sticky)
      figures.scratch_left_sticky += static_cast<int>(ScratchFiles().size());
    else
      EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << where;
    (outcome.success ? figures.succeeded : figures.failed)++;
  }

  bool IsSubsetTable(const std::optional<std::string>& table) const {
    return std::find(subset_tables_.begin(), subset_tables_.end(), table) !=
           subset_tables_.end();
  }

  // A script with operation k failing: the table holds the records of the
  // statements that reported success, never one more or one less, and
  // the backup is a table some of the statements left (or the older one).
  void FailScriptAt(const SweepStatement& s, int64_t k, bool sticky,
                    SweepFigures& figures) const {
    std::string where;
    const SweepOutcome outcome = RunFailing(s, k, sticky, where);
    const size_t all = subset_tables_.size() - 1;
    const std::optional<std::string> state = File(s.table);
    std::optional<size_t> mask;
    if (outcome.success) mask = all;
    if (!outcome.statements_ok.empty()) {
      size_t ok = 0;
      for (size_t i = 0; i < outcome.statements_ok.size(); ++i)
        if (outcome.statements_ok[i]) ok |= size_t{1} << i;
      EXPECT_TRUE(!outcome.success || ok == all) << where;
      mask = ok;
    }
    if (mask) {
      EXPECT_EQ(state, subset_tables_[*mask]) << where;
      figures.records_lost +=
          std::max(0, Records(subset_tables_[*mask]) - Records(state));
    } else {
      EXPECT_TRUE(IsSubsetTable(state)) << where;
    }
    const std::optional<std::string> backup = File("people.xml.bak");
    const bool one_file = TableIsItsOwnBackup(where);
    EXPECT_TRUE(backup == kOlderBackup || IsSubsetTable(backup)) << where;
    // The table before the last statement that reported success: the
    // backup that statement left, unless its last rename failed.
    std::optional<size_t> before_last;
    if (mask && *mask != 0) {
      before_last = *mask;
      for (size_t bit = subset_tables_.size() >> 1; bit; bit >>= 1)
        if (*before_last & bit) {
          *before_last &= ~bit;
          break;
        }
      EXPECT_TRUE(backup == subset_tables_[*before_last] || one_file) << where;
    }
    // A run in which no statement reported success keeps the backup the
    // change before left. (Only a disk gone bad, failing the batch between
    // its two renames and every statement after, leaves the batch's.)
    if (mask && *mask == 0 && !sticky) {
      EXPECT_TRUE(backup == kOlderBackup || one_file) << where;
    }
    CountOutcome(outcome, sticky, where, figures);
    if (outcome.undo_offered) {
      const std::optional<std::string> people = File("people.xml");
      undo_();
      ++figures.undone;
      // The undo takes back the last change made: the run's, or the one
      // before it when the run made none; nothing for a table that is its
      // own backup, or (the undo refused) a backup the run replaced.
      const std::optional<std::string> undone = File(s.table);
      if (one_file) {
        EXPECT_EQ(undone, people) << where << ", after the undo";
      } else if (!outcome.undo_is_earlier && before_last) {
        EXPECT_EQ(undone, subset_tables_[*before_last]) << where << ", after the undo";
      } else if (outcome.undo_is_earlier && mask && *mask == 0 &&
                 backup == kOlderBackup) {
        EXPECT_EQ(undone, kOlderBackup) << where << ", after the undo";
      } else if (outcome.undo_is_earlier && mask) {
        EXPECT_EQ(undone, people) << where << ", after the undo";
      } else {
        EXPECT_TRUE(IsSubsetTable(undone) || undone == kOlderBackup)
            << where << ", after the undo";
      }
    }
  }

  const TempFolder& db_;
  RunFn run_;
  UndoFn undo_;
  PrepareFn prepare_;
  PrepareFn after_reset_;
  // The kind of the first operation made to fail in the last run.
  mutable fault::Op first_failed_ = fault::Op::kOpen;
  // For a script: the table after each subset of its statements.
  mutable std::vector<std::optional<std::string>> subset_tables_;
};

}  // namespace qv::testing
