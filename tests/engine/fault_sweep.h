// The fault sweep shared by the engine's and the dataset's fault tests:
// every changing statement kind runs on a small table, first to count its
// file operations, then once with each operation failing in turn (and once
// more with every later one failing too, as on a disk gone bad). After
// each run the table file must hold the state before the statement or,
// when the statement reported success, the state after it; the backup is
// the older one or the table as it was; no scratch file is left (a disk
// gone bad may keep one, since deleting it fails too); and the undo, when
// offered, brings back the state before. Writers flush every 16 KiB here,
// so the big table's rewrite also has background flushes to fail. A script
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

#include "engine/engine_fixture.h"
#include "platform/fault_injection.h"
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
      {"INSERT INTO people (name, age) VALUES ('Di', 25)", "people.xml"},
      {"INSERT INTO people VALUES (7, 'Ed', 50)", "people.xml"},
      {"DELETE FROM people WHERE age < 20", "people.xml"},
      {"UPDATE people SET name = 'Zoe' WHERE id = 2", "people.xml"},
      {"CREATE TABLE pets (id INT AUTO_INCREMENT, name TEXT)", "pets.xml"},
      {"DROP TABLE people", "people.xml"},
      {"UPDATE people SET name = 'Zoe' WHERE age < 30", "people.xml", true},
      {"INSERT INTO people (name, age) VALUES ('Di', 25);"
       "INSERT INTO people VALUES (7, 'Ed', 50);"
       "INSERT INTO people (name) VALUES ('Flo')",
       "people.xml", false, true},
  };
  return statements;
}

struct SweepOutcome {
  bool success = false;       // the statement reported success
  bool undo_offered = false;  // and left a backup to undo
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
  // fail.
  FaultSweep(const TempFolder& db, RunFn run, UndoFn undo, PrepareFn prepare = {})
      : db_(db),
        run_(std::move(run)),
        undo_(std::move(undo)),
        prepare_(std::move(prepare)) {}

  void Reset(const SweepStatement& s) const {
    if (prepare_) prepare_();
    for (const std::string& name : db_.Entries())
      std::filesystem::remove(db_.Path() + name);
    db_.Write("people.xml", Start(s));
    db_.Write("people.xml.bak", kOlderBackup);
  }

  // Counts the operations of `s`, then fails each in turn.
  void Statement(const SweepStatement& s, SweepFigures& figures) const {
    struct SmallFlushInterval {
      SmallFlushInterval() { SetFlushInterval(16 << 10); }
      ~SmallFlushInterval() { SetFlushInterval(size_t{1} << 23); }
    } small_flush_interval;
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
    if (s.big) {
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
    return s.big ? big : small;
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
    EXPECT_TRUE(backup == kOlderBackup || backup == Start(s)) << where;
    // A change of people that reported success left the table as it was
    // as the backup.
    if (outcome.success && s.table == "people.xml") {
      EXPECT_EQ(backup, Start(s)) << where;
    }
    CountOutcome(outcome, sticky, where, figures);
    if (outcome.undo_offered) {
      undo_();
      ++figures.undone;
      EXPECT_EQ(File(s.table), before) << where << ", after the undo";
      figures.records_lost += std::max(0, Records(before) - Records(File(s.table)));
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
    EXPECT_TRUE(backup == kOlderBackup || IsSubsetTable(backup)) << where;
    // After a run that reported success, the backup is the table as the
    // last statement found it.
    if (outcome.success) {
      const size_t highest = size_t{1} << (ScriptStatements(s.sql).size() - 1);
      EXPECT_EQ(backup, subset_tables_[all & ~highest]) << where;
    }
    CountOutcome(outcome, sticky, where, figures);
    if (outcome.undo_offered) {
      undo_();
      ++figures.undone;
      // The undo takes back the last change the run made, or nothing when
      // its last statement failed with the backup already made.
      const std::optional<std::string> undone = File(s.table);
      if (mask) {
        size_t before_last = *mask;
        for (size_t bit = subset_tables_.size() >> 1; bit; bit >>= 1)
          if (before_last & bit) {
            before_last &= ~bit;
            break;
          }
        EXPECT_TRUE(undone == subset_tables_[*mask] ||
                    undone == subset_tables_[before_last])
            << where << ", after the undo";
      } else {
        EXPECT_TRUE(IsSubsetTable(undone)) << where << ", after the undo";
      }
    }
  }

  const TempFolder& db_;
  RunFn run_;
  UndoFn undo_;
  PrepareFn prepare_;
  // For a script: the table after each subset of its statements.
  mutable std::vector<std::optional<std::string>> subset_tables_;
};

}  // namespace qv::testing
