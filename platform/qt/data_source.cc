#include "platform/qt/data_source.h"

namespace qv {

TDataSource::TDataSource(QObject* parent) : QAbstractTableModel(parent) {}
TDataSource::~TDataSource() {
  SetDataSet(nullptr);
}
void TDataSource::SetDataSet(TDataSet* data_set) {
  if (data_set_) data_set_->RemoveListener(this);
  data_set_ = data_set;
  if (data_set_) data_set_->AddListener(this);
}
void TDataSource::SetCurrentRow(int) {}
int TDataSource::rowCount(const QModelIndex&) const {
  return 0;
}
int TDataSource::columnCount(const QModelIndex&) const {
  return 0;
}
QVariant TDataSource::data(const QModelIndex&, int) const {
  return {};
}
QVariant TDataSource::headerData(int, Qt::Orientation, int) const {
  return {};
}
Qt::ItemFlags TDataSource::flags(const QModelIndex&) const {
  return Qt::NoItemFlags;
}
void TDataSource::DataSetOpened(TDataSet&) {}
void TDataSource::DataSetClosed(TDataSet&) {}
void TDataSource::DataSetScrolled(TDataSet&) {}
void TDataSource::FieldChanged(TDataSet&, TField&) {}

}  // namespace qv
