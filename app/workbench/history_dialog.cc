/*
 * Turns a finished run into a history record, appends it to the history file, and lets the user
 * pick a kept run from a list. RunScript's facts pass through WindowRun into the file; records
 * read back are handed to HistoryDialog, which shows each through HistoryLine. The dialog only
 * reports the choice: its caller runs it and then asks Chosen for the record.
 */
#include "app/workbench/history_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "platform/qt/latin1.h"

namespace qv::app {
namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

}  // namespace

RunRecord WindowRun(const std::string& sql, const std::string& folder,
                    const RunFacts& facts, bool full_sql) {
  RunRecord run;
  // The time is that of keeping the record, which is after the run has ended.
  run.time = int64_t(std::time(nullptr));
  run.source = full_sql ? "window full SQL" : "window";
  run.folder = folder;
  run.text = sql;
  run.outcome = facts.error.empty() ? "ok" : facts.error;
  // -1 marks a run without a result, as distinct from a result of 0 records. HistoryLine leaves
  // the count out for it.
  run.records = facts.has_result ? facts.records : -1;
  return run;
}

void KeepWindowRun(const std::string& sql, const std::string& folder,
                   const RunFacts& facts, bool full_sql) {
  AppendRun(RunHistoryFile(), WindowRun(sql, folder, facts, full_sql));
}

QString HistoryLine(const RunRecord& run) {
  QString line = QDateTime::fromSecsSinceEpoch(run.time).toString("MM/dd/yy HH:mm");
  line += kDot + ToQString(run.outcome);
  if (run.records >= 0)
    line +=
        kDot +
        QString("%1 %2").arg(run.records).arg(run.records == 1 ? "record" : "records");
  line += kDot + ToQString(run.folder);
  // Plain "window" runs are the ordinary case and go unmarked; this must match the source that
  // WindowRun writes.
  if (run.source != "window") line += kDot + ToQString(run.source);
  // The script's first line that holds something.
  QString first;
  // A run of line ends counts as one break: "\r\n\r\n  SELECT 1" splits into "" and "  SELECT 1",
  // and the line shows "SELECT 1". A blank script leaves nothing after the last dot.
  for (const QString& text : ToQString(run.text).split(QRegularExpression("[\r\n]+"))) {
    if (!text.trimmed().isEmpty()) {
      first = text.trimmed();
      break;
    }
  }
  return line + kDot + first;
}

HistoryDialog::HistoryDialog(std::vector<RunRecord> runs, QWidget* parent)
    : QDialog(parent), runs_(std::move(runs)) {
  setObjectName("HistoryDialog");
  setWindowTitle("History");
  // From here on, row n of the list is runs_[n]. The preview and Chosen index by row, so neither
  // may be reordered or filtered alone.
  std::reverse(runs_.begin(), runs_.end());
  auto* layout = new QVBoxLayout(this);
  auto* label =
      new QLabel(runs_.empty() ? "No runs have been kept yet."
                               : "Runs of the window and the shell, newest first:");
  layout->addWidget(label);
  list_ = new QListWidget;
  list_->setObjectName("HistoryList");
  for (const RunRecord& run : runs_) list_->addItem(HistoryLine(run));
  label->setBuddy(list_);
  layout->addWidget(list_, 2);
  preview_ = new QPlainTextEdit;
  preview_->setObjectName("HistoryScript");
  preview_->setReadOnly(true);
  layout->addWidget(preview_, 1);
  auto* buttons = new QDialogButtonBox;
  QPushButton* open =
      buttons->addButton("&Open in new tab", QDialogButtonBox::AcceptRole);
  open->setObjectName("OpenInNewTab");
  buttons->addButton("Close", QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  open->setEnabled(false);
  // Connected before the first row is selected below, so that selection already fills the preview
  // and enables the button. Row -1 means no current row and undoes both.
  connect(list_, &QListWidget::currentRowChanged, this, [this, open](int row) {
    open->setEnabled(row >= 0);
    preview_->setPlainText(row >= 0 ? ToQString(runs_[size_t(row)].text) : QString());
  });
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (!runs_.empty()) list_->setCurrentRow(0);
  resize(560, 380);
}

// The pointer leads into runs_, so it is good only while the dialog lives. Closing or cancelling
// gives nullptr even though a row is still current.
const RunRecord* HistoryDialog::Chosen() const {
  const int row = list_->currentRow();
  if (result() != QDialog::Accepted || row < 0) return nullptr;
  return &runs_[size_t(row)];
}

}  // namespace qv::app
