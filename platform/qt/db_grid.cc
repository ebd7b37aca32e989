#include "platform/qt/db_grid.h"

namespace qv {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {}
void TDBGrid::SetDataSource(TDataSource* source) {
  source_ = source;
  setModel(source);
}

}  // namespace qv
