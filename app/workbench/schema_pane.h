// SchemaTree is the schema pane's list: the tables of the database folder,
// each with its record count, and under each its fields with their types,
// as the engine's catalog reads them. A table whose file cannot be read is
// listed with the reason as its tool tip; a folder that cannot be listed
// shows one line that says so. Double-click or Enter on a table or field
// hands its name on, for the window to put into the active query tab.
#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

#include "engine/catalog.h"

namespace qv::app {

class SchemaTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit SchemaTree(QWidget* parent = nullptr);

  // Lists the tables of `folder` anew (ending in "/"); a table the user
  // folded stays folded.
  void Refresh(const std::string& folder);
  // The tables the last Refresh listed.
  const std::vector<TableInfo>& Tables() const { return tables_; }

 signals:
  // The name of the table or field chosen, in the engine's 8-bit text.
  void NameChosen(const QString& name);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Choose(QTreeWidgetItem* item);

  CatalogCache catalog_;
  std::vector<TableInfo> tables_;
};

// "1 record", "6 records".
QString RecordCountText(int64_t records);

}  // namespace qv::app
