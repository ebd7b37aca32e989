// "Edit record…": a row of a SELECT's result, from a table whose first
// field is an auto-increment id, opens a form of its record; OK runs one
// UPDATE per changed field and the SELECT again, through the steps of Run,
// so that the log, the status line and Undo follow it as any run. The grid
// itself stays read-only.
#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>

#include "app/workbench/form1.h"
#include "app/workbench/record_form.h"
#include "app/workbench/status_line.h"
#include "engine/record_edit.h"
#include "platform/qt/error_box.h"
#include "platform/qt/latin1.h"

namespace qv::app {

namespace {

// The source of the shown result, when its rows can be edited: the result
// of a dialect run that reported no error, from the folder the folder box
// still names (the edit runs there). A full-SQL read's rows may come from
// any table, or from none.
std::optional<EditableResult> ShownSource(const TQuorvane& data_set, int columns,
                                          const std::string& folder) {
  if (!data_set.Active() || !data_set.LastError().empty() || columns <= 0 ||
      data_set.DataBase != folder)
    return std::nullopt;
  return EditableSource(data_set.DataBase, data_set.Sql, columns);
}

}  // namespace

bool TForm1::CanEditRecord(int row) const {
  const QAbstractItemModel* model = DBGrid1->model();
  if (!model || row < 0 || row >= model->rowCount() || result_full_sql_) return false;
  return ShownSource(*Quorvane1, model->columnCount(), FromQString(Edit1->text()))
      .has_value();
}

void TForm1::EditRecord(int row) {
  const QAbstractItemModel* model = DBGrid1->model();
  if (!CanEditRecord(row)) return;
  const std::string folder = Quorvane1->DataBase;
  const EditableResult source =
      *ShownSource(*Quorvane1, model->columnCount(), FromQString(Edit1->text()));
  const std::string id =
      FromQString(model->data(model->index(row, source.id_column)).toString());
  const QString title = "Edit record " + ToQString(id) + " of " + ToQString(source.table);
  const RecordLookup record = FindRecordById(folder, source, id);
  if (!record.fault.empty()) {
    QMessageBox box(QMessageBox::Warning, title, ToQString(record.fault) + ".",
                    QMessageBox::Ok, this);
    box.setObjectName("EditRefusedBox");
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return;
  }
  RecordForm form(this, title, source.fields, source.types, record.values,
                  [&source, &id](const RecordForm::Changes& changes) {
                    const RecordEdit edit = BuildRecordEdit(source, id, changes);
                    return edit.refusal.empty()
                               ? QString()
                               : "Nothing was changed: " + ToQString(edit.refusal) + ".";
                  });
  if (form.exec() != QDialog::Accepted) return;
  const RecordEdit edit = BuildRecordEdit(source, id, form.ChangedValues());
  if (edit.script.empty()) {
    ShowStatus("Nothing was changed in record " + ToQString(id));
    return;
  }
  // Made for no tab: no caption changes and no tab is marked.
  RunScript(-1, edit.script, 0);
}

void TForm1::AddEditRecordAction(QMenu& menu) {
  const int row = DBGrid1->currentIndex().row();
  menu.addSeparator();
  menu.addAction("Edit record\u2026", this,
                 [this, row] { RunHandler([this, row] { EditRecord(row); }); })
      ->setEnabled(CanEditRecord(row));
}

}  // namespace qv::app
