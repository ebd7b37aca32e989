// Run as full SQL: the active tab's selection, or its whole text, read
// with SQLite's SQL over the folder's tables (fullsql/), read-only, as a
// second way beside the dialect's Run. It goes through the steps of Run,
// so its records fill the grid (and so copy, sort and CSV export work on
// them), the log pane shows what it gave or why it failed, an error
// selects its place in the tab, and the status line begins "Full SQL".
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextCursor>

#include "app/workbench/form1.h"
#include "app/workbench/script_text.h"
#include "fullsql/full_query.h"

namespace qv::app {
namespace {

const QKeySequence kFullSqlKeys(Qt::CTRL | Qt::ALT | Qt::Key_Return);

}  // namespace

void TForm1::RunFullSql() {
  const int index = PageControl1->currentIndex();
  TMemo* memo = TabMemo(index);
  if (!memo || !Button2->isEnabled()) return;
  const QTextCursor cursor = memo->textCursor();
  int from = 0;
  int to = memo->document()->characterCount() - 1;
  if (cursor.hasSelection()) {
    from = cursor.selectionStart();
    to = cursor.selectionEnd();
  }
  if (WarnUnstorable(index, from, to,
                     "the engine's 8-bit text cannot hold. Nothing was run"))
    return;
  const std::string text = memo->Text();
  const size_t begin = ByteOfPlace(*memo, from);
  const size_t end = ByteOfPlace(*memo, to);
  // The dataset runs this one open as a full-SQL read; the next Run is
  // the dialect's again, also when this one raises.
  struct FullSqlOpen {
    TForm1& form;
    explicit FullSqlOpen(TForm1& f) : form(f) {
      form.Quorvane1->Runner = [](TStrGrid& grid, const std::string& script) {
        fullsql::RunFullSqlIntoGrid(grid, script);
      };
      form.full_sql_run_ = true;
    }
    ~FullSqlOpen() {
      form.Quorvane1->Runner = nullptr;
      form.full_sql_run_ = false;
    }
  } full(*this);
  RunScript(index, text.substr(begin, end - begin), from);
}

void TForm1::BindFullSqlKeys() {
  for (const QKeySequence& keys :
       {kFullSqlKeys, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this,
            [this] { Guarded(&TForm1::RunFullSql); });
  }
}

void TForm1::AddFullSqlEntry(QMenu& menu, TMemo* memo) {
  const bool selection = memo->textCursor().hasSelection();
  QAction* full = menu.addAction(selection ? "Run selection as full SQL (read only)"
                                           : "Run tab as full SQL (read only)",
                                 this, [this] { Guarded(&TForm1::RunFullSql); });
  full->setObjectName("RunFullSqlAction");
  full->setShortcut(kFullSqlKeys);
  full->setToolTip(
      "SQLite's SQL over the folder's tables: JOIN, GROUP BY, COUNT, AVG, LIMIT, ... "
      "It only reads; changes go through Run.");
  full->setEnabled(Button2->isEnabled());
}

}  // namespace qv::app
