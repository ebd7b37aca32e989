// RecordForm is the form "Edit record…" opens: one line per field of the
// record, its id shown but not editable. OK asks `check` about the changed
// values first and, when it gives a reason, says it and stays open, so
// that nothing runs until every value can be stored.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;

namespace qv::app {

class RecordForm : public QDialog {
  Q_OBJECT

 public:
  // A field's index and its new value in the engine's 8-bit text.
  using Changes = std::vector<std::pair<int, std::string>>;
  // The reason the changes cannot be made; empty when they can.
  using Check = std::function<QString(const Changes&)>;

  RecordForm(QWidget* parent, const QString& title,
             const std::vector<std::string>& fields,
             const std::vector<std::string>& types,
             const std::vector<std::string>& values, Check check);

  // The line of field `field`.
  QLineEdit* Value(int field) const { return lines_.at(size_t(field)); }
  // The fields whose lines differ from the record, in field order.
  Changes ChangedValues() const;

  void accept() override;

 private:
  std::vector<std::string> fields_;
  std::vector<std::string> values_;
  std::vector<QLineEdit*> lines_;
  Check check_;
};

}  // namespace qv::app
