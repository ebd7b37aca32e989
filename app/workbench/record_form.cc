/*
 * Builds a dialog with one line edit per field and reads the edits back as a list of differences.
 * lines_, fields_ and values_ run in parallel, so one index names the same field in all three. OK
 * leads to accept(), which looks for characters that do not fit, then passes ChangedValues() to
 * check_, and closes the dialog only when neither step gives a reason. Index 0 is the read-only
 * id, so the later loops start at 1.
 */
#include "app/workbench/record_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/workbench/script_text.h"
#include "platform/qt/latin1.h"

namespace qv::app {

RecordForm::RecordForm(QWidget* parent, const QString& title,
                       const std::vector<std::string>& fields,
                       const std::vector<std::string>& types,
                       const std::vector<std::string>& values, Check check)
    : QDialog(parent), fields_(fields), values_(values), check_(std::move(check)) {
  setObjectName("EditRecordForm");
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  // A record with fewer values than fields is padded with empty strings, so values_[i] exists for
  // every line here and in ChangedValues().
  values_.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    auto* line = new QLineEdit(ToQString(values_[i]));
    line->setObjectName("Field" + QString::number(i));
    QString label = ToQString(fields[i]);
    if (i < types.size() && !types[i].empty()) label += " (" + ToQString(types[i]) + ")";
    // The id names the record: it is shown, not changed.
    if (i == 0) line->setReadOnly(true);
    auto* caption = new QLabel(label);
    caption->setBuddy(line);
    form->addRow(caption, line);
    lines_.push_back(line);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("&OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  // accept is virtual, so OK runs this class's override although the base's is named.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  if (lines_.size() > 1) lines_[1]->setFocus();
}

RecordForm::Changes RecordForm::ChangedValues() const {
  Changes changes;
  for (size_t i = 1; i < lines_.size(); ++i) {
    const std::string value = FromQString(lines_[i]->text());
    // Compared with the value the form opened with, so a line typed back to that value is no
    // change.
    if (value != values_[i]) changes.emplace_back(int(i), value);
  }
  return changes;
}

void RecordForm::accept() {
  QString reason;
  // A character an 8-bit table cannot hold never reaches the engine.
  for (size_t i = 1; i < lines_.size() && reason.isEmpty(); ++i) {
    if (const auto found = FindUnstorable(lines_[i]->text())) {
      const QString hex =
          QString::number(uint(found->code), 16).toUpper().rightJustified(4, '0');
      reason = QString(
                   "The value of %1 holds \u201C%2\u201D (U+%3), which an 8-bit table "
                   "cannot hold.")
                   .arg(ToQString(fields_[i]))
                   .arg(QString::fromUcs4(&found->code, 1), hex);
    }
  }
  if (reason.isEmpty() && check_) reason = check_(ChangedValues());
  if (reason.isEmpty()) {
    QDialog::accept();
    return;
  }
  QMessageBox box(QMessageBox::Warning, windowTitle(), reason, QMessageBox::Ok, this);
  box.setObjectName("EditRefusedBox");
  // The reason may quote typed characters, which must not be taken for markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace qv::app
