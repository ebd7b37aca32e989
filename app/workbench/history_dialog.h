// The window's side of the run history (app/common/run_history.h): every
// run the window makes is kept there, and the History list shows the runs
// of the window and the shell, newest first, with their folder, time,
// outcome and records; the chosen run's script goes into a new tab.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/common/run_history.h"
#include "app/workbench/status_line.h"

class QListWidget;
class QPlainTextEdit;

namespace qv::app {

// The run the window has just made of `sql` on `folder`; `full_sql` when
// it was read as full SQL (its source says so).
RunRecord WindowRun(const std::string& sql, const std::string& folder,
                    const RunFacts& facts, bool full_sql = false);
// Keeps it in the run history.
void KeepWindowRun(const std::string& sql, const std::string& folder,
                   const RunFacts& facts, bool full_sql = false);

// One line of the list: "12/26/26 09:03 · ok · 4 records · /data/db/ · SELECT ...".
QString HistoryLine(const RunRecord& run);

class HistoryDialog : public QDialog {
  Q_OBJECT

 public:
  // Lists `runs` (oldest first, as read) newest first.
  HistoryDialog(std::vector<RunRecord> runs, QWidget* parent);

  QListWidget* List() const { return list_; }
  QPlainTextEdit* Preview() const { return preview_; }
  // The run chosen when the dialog was accepted; nullptr when none.
  const RunRecord* Chosen() const;

 private:
  std::vector<RunRecord> runs_;  // newest first
  QListWidget* list_;
  QPlainTextEdit* preview_;
};

}  // namespace qv::app
