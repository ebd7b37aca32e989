// The texts of the status line below the log pane: what a run gave and
// took, what Save tabs and Undo did.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace qv::app {

// What the window knows after a run.
struct RunFacts {
  bool has_result = false;  // the result has fields
  int records = 0;
  int64_t milliseconds = 0;
  // Records the run's statements added, removed and changed.
  int64_t added = 0;
  int64_t removed = 0;
  int64_t changed = 0;
  std::string changed_table;  // the table file this run replaced, if any
  bool undo_available = false;
  int failed_statement = 0;  // counted from 1; 0 when none is known
  std::string error;         // LastError
  int notes = 0;             // notes on words the statements passed over
  bool full_sql = false;     // the run was a full-SQL read, not the dialect
};

// "4 records · 12 ms" ("Full SQL · 4 records · 12 ms" for a full-SQL
// read), then what changed ("2 added, 1 removed",
// "changed people.xml", "Undo available"), what failed ("statement 2
// failed: Error: ...") and how many notes the run left ("1 note").
QString RunStatus(const RunFacts& facts);

// "Saved 3 tabs to sql/", or, when tab `saved` could not be written,
// "Saved 1 of 3 tabs: query1.sql could not be written".
QString SaveStatus(int saved, int tabs, const std::string& failed_file);

// "Undo put back people.xml", or "Nothing was undone" when the undo
// state is still there.
QString UndoStatus(const std::string& table, bool still_undoable);

}  // namespace qv::app
