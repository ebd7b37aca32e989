// Run: the active tab's text, or its selection, goes to Quorvane1 as the
// script; the result fills the grid, the log fills the log pane, and the
// status line, the tab's note marks and Undo follow the run.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <chrono>

#include "app/workbench/form1.h"
#include "app/workbench/history_dialog.h"
#include "app/workbench/run_notes.h"
#include "app/workbench/script_text.h"
#include "app/workbench/sql_highlighter.h"
#include "app/workbench/status_line.h"
#include "app/workbench/workbench_tools.h"
#include "platform/qt/latin1.h"

namespace qv::app {
namespace {

// A run blocks the window; the wait cursor says so until it ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// What the warning says when a script holds a character the engine cannot.
constexpr char kCannotRun[] = "the engine's 8-bit text cannot hold. Nothing was run";

}  // namespace

void TForm1::RunActiveTab() {
  const int index = PageControl1->currentIndex();
  TMemo* memo = TabMemo(index);
  if (!memo) return;
  if (WarnUnstorable(index, 0, memo->document()->characterCount() - 1, kCannotRun))
    return;
  RunScript(index, memo->Text(), 0);
}

void TForm1::RunSelection() {
  const int index = PageControl1->currentIndex();
  TMemo* memo = TabMemo(index);
  if (!memo || !Button2->isEnabled()) return;
  const QTextCursor cursor = memo->textCursor();
  if (!cursor.hasSelection()) {
    ShowStatus("Nothing is selected to run");
    return;
  }
  const int from = cursor.selectionStart();
  const int to = cursor.selectionEnd();
  if (WarnUnstorable(index, from, to, kCannotRun)) return;
  const std::string text = memo->Text();
  const size_t begin = ByteOfPlace(*memo, from);
  const size_t end = ByteOfPlace(*memo, to);
  RunScript(index, text.substr(begin, end - begin), from);
}

void TForm1::RunScript(int index, const std::string& sql, int start) {
  TMemo* memo = TabMemo(index);
  // A run made for a tab refreshes its caption; an edit of a record is
  // made for none.
  if (memo) RefreshCaption(index);
  const auto began = std::chrono::steady_clock::now();
  try {
    WaitCursor wait;
    Quorvane1->Close();
    Quorvane1->DataBase = FromQString(Edit1->text());
    Quorvane1->Sql = sql;
    result_full_sql_ = full_sql_run_;
    Quorvane1->Open();
  } catch (...) {
    ShowStatus("The result of the run could not be opened");
    throw;
  }
  const auto took = std::chrono::steady_clock::now() - began;
  // The log pane shows the log and, below it, the run's notes; the marks
  // of an earlier run's notes go, and the run tab shows this run's.
  const std::vector<Note>& notes = Quorvane1->Notes();
  Memo1->SetText(LogPaneText(Quorvane1->LogText(), notes));
  for (int n = 0; n < PageControl1->count(); ++n) {
    if (auto* highlighter = TabMemo(n)->findChild<SqlHighlighter*>())
      highlighter->SetNoteMarks(n == index ? NoteMarks(notes, sql, start)
                                           : std::vector<NoteMark>());
  }
  Button5->setEnabled(Quorvane1->UpdateUndo());
  RefreshSchema();

  RunFacts facts;
  facts.has_result = Quorvane1->FieldCount() > 0;
  facts.records = facts.has_result ? Quorvane1->RecordCount() : 0;
  facts.milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  if (const TStrGrid* grid = Quorvane1->ResultGrid()) {
    // A change whose last rename failed leaves the backup as a second name
    // of the table file it did not replace: nothing changed.
    if (!grid->BackupFile.empty() && grid->TableLeft != grid->BackupLeft)
      facts.changed_table = grid->TableFile;
    facts.added = grid->Changes.added;
    facts.removed = grid->Changes.removed;
    facts.changed = grid->Changes.changed;
  }
  facts.undo_available = Button5->isEnabled();
  facts.error = Quorvane1->LastError();
  if (const auto failure = Quorvane1->FirstFailure()) {
    facts.failed_statement = failure->number;
    // The status names the error of the statement that failed first, not
    // the last one of the run.
    const TStrGrid* grid = Quorvane1->ResultGrid();
    if (grid && !grid->FirstFailureError.empty()) facts.error = grid->FirstFailureError;
  }
  facts.notes = int(notes.size());
  facts.full_sql = full_sql_run_;
  ShowStatus(RunStatus(facts), NotesTip(notes));
  KeepWindowRun(sql, Quorvane1->DataBase, facts, full_sql_run_);

  const std::string error = Quorvane1->LastError();
  if (!error.empty()) {
    SelectFirstFailure(memo, sql, start);
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    ToQString(error), QMessageBox::Ok, this);
    box.setObjectName("LastErrorBox");
    box.setTextFormat(Qt::PlainText);
    // The cause lines say why; the box's text stays LastError.
    QStringList causes;
    for (const std::string& cause : Quorvane1->Causes()) causes << ToQString(cause);
    box.setDetailedText(causes.join('\n'));
    box.exec();
  }
}

void TForm1::SelectFirstFailure(TMemo* memo, const std::string& sql, int start) {
  const auto failure = Quorvane1->FirstFailure();
  if (!memo || !failure) return;
  QTextCursor cursor(memo->document());
  cursor.setPosition(PlaceOfByte(sql, failure->begin, start));
  cursor.setPosition(PlaceOfByte(sql, failure->end, start), QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

std::unique_ptr<QMenu> TForm1::QueryMenu(TMemo* memo) {
  std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
  menu->addSeparator();
  QAction* run =
      menu->addAction("Run selection", this, [this] { Guarded(&TForm1::RunSelection); });
  run->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return));
  run->setEnabled(memo->textCursor().hasSelection() && Button2->isEnabled());
  AddFullSqlEntry(*menu, memo);
  if (WorkbenchTools* tools = ToolsOf(*this)) tools->AddQueryMenuEntries(*menu);
  return menu;
}

}  // namespace qv::app
