// The fault sweep shared by the engine's and the dataset's fault tests:
// every changing statement kind runs on a small table, first to count its
// file operations, then once with each operation failing in turn (and once
// more with every later one failing too, as on a disk gone bad). After
// each run the table file must hold the state before the statement or,
// when the statement reported success, the state after it; the backup is
// the older one or the table as it was; no scratch file is left (a disk
// gone bad may keep one, since deleting it fails too); and the undo, when
// offered, brings back the state before. Writers flush every 16 KiB here,
// so the big table's rewrite also has background flushes to fail.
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
  };
  return statements;
}

struct SweepOutcome {
  bool success = false;       // the statement reported success
  bool undo_offered = false;  // and left a backup to undo
};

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
    for (int64_t k = 1; k <= operations; ++k) {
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

  void FailAt(const SweepStatement& s, int64_t k, bool sticky,
              const std::optional<std::string>& before,
              const std::optional<std::string>& after, SweepFigures& figures) const {
    Reset(s);
    SweepOutcome outcome;
    {
      fault::Scope scope;
      fault::FailAt(k, sticky);
      outcome = run_(s.sql);
      fault::Stop();
      EXPECT_GE(fault::Failed(), 1);
    }
    const std::string where = s.sql + " with operation " + std::to_string(k) + " (" +
                              fault::OpName(fault::FirstFailed()) + ")" +
                              (sticky ? " and all later ones" : "") + " failing";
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
    if (sticky)
      figures.scratch_left_sticky += static_cast<int>(ScratchFiles().size());
    else
      EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << where;
    (outcome.success ? figures.succeeded : figures.failed)++;
    if (outcome.undo_offered) {
      undo_();
      ++figures.undone;
      EXPECT_EQ(File(s.table), before) << where << ", after the undo";
      figures.records_lost += std::max(0, Records(before) - Records(File(s.table)));
    }
  }

  const TempFolder& db_;
  RunFn run_;
  UndoFn undo_;
  PrepareFn prepare_;
};

}  // namespace qv::testing
