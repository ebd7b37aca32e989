// The result grid's copy, export and context menu.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <string>
#include <vector>

#include "app/workbench/form1.h"
#include "app/workbench/result_copy.h"
#include "engine/export_target.h"
#include "platform/errors.h"
#include "platform/file_replace.h"
#include "platform/qt/error_box.h"
#include "platform/qt/latin1.h"

namespace qv::app {

// Titles go along when asked for, and also when whole rows are selected, so plain Copy of a full
// row carries them too. A selection that gives no text returns before the clipboard is touched,
// which keeps what was copied earlier.
void TForm1::CopySelection(bool titles) {
  const QString text = SelectionAsTsv(*DBGrid1, titles || WholeRowsSelected(*DBGrid1));
  if (text.isEmpty()) return;
  QApplication::clipboard()->setText(text);
}

void TForm1::ExportResult(const std::string& path) {
  // Never onto a table: neither of the folder in the folder box nor of the
  // one the result came from, nor of any other database folder.
  for (const std::string& database :
       std::vector<std::string>{FromQString(Edit1->text()), Quorvane1->DataBase}) {
    // An empty name stands for no folder, so there is nothing to check the path against. Both
    // names are tested before the first byte is written.
    if (database.empty()) continue;
    const std::string fault = ExportTargetFault(database, path);
    if (!fault.empty())
      throw InOutError("The result is not exported into " + path + ": " + fault + ".");
  }
  // The CSV is complete in memory before ReplaceFile is called, so a failure while building it
  // leaves the target as it was.
  const std::string bytes = ResultAsCsv(*DataSource1);
  ReplaceFile(path, [&bytes](TextWriter& writer) { writer.WriteRaw(bytes); });
  const int records = DataSource1->rowCount();
  ShowStatus(QString("Exported %1 %2 to %3")
                 .arg(records)
                 .arg(records == 1 ? "record" : "records")
                 .arg(QFile::decodeName(path.c_str())));
}

// A cancelled dialog ends here without a status message. encodeName turns the chosen name into the
// file system's bytes, and ExportResult turns them back with decodeName for the status line.
void TForm1::ExportResultAs() {
  QFileDialog dialog(this, "Export result as CSV");
  dialog.setObjectName("ExportDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter("CSV files (*.csv)");
  dialog.setDefaultSuffix("csv");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ExportResult(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

// The caller owns the menu. Its entries are enabled from the grid's state at this moment, so it is
// built anew for each use.
std::unique_ptr<QMenu> TForm1::GridMenu() {
  auto menu = std::make_unique<QMenu>();
  // A view that has no model yet has no selection model either, hence the pointer test.
  const bool selected =
      DBGrid1->selectionModel() && DBGrid1->selectionModel()->hasSelection();
  QAction* copy = menu->addAction("Copy", this, [this] { CopySelection(false); });
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setEnabled(selected);
  menu->addAction("Copy with titles", this, [this] { CopySelection(true); })
      ->setEnabled(selected);
  menu->addSeparator();
  // ExportResult can throw, so this entry goes through RunHandler, which the copy entries do
  // without. Columns decide, not rows: a result of no records can still be exported.
  menu->addAction("Export result as CSV\u2026", this,
                  [this] { RunHandler([this] { ExportResultAs(); }); })
      ->setEnabled(DataSource1->columnCount() > 0);
  AddEditRecordAction(*menu);
  return menu;
}

}  // namespace qv::app
