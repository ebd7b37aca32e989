// The query tabs: one sheet of PageControl1 per script, each holding one
// memo, captioned from its text and stored as a query file.
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/workbench/form1.h"
#include "app/workbench/sql_highlighter.h"
#include "app/workbench/status_line.h"
#include "platform/program_folder.h"
#include "platform/qt/latin1.h"

namespace qv::app {

std::string QueryFileName(int index) {
  return ProgramFolder() + "sql/query" + std::to_string(index) + ".sql";
}

std::string TabCaption(const std::string& text) {
  return text.substr(0, 12);
}

TMemo* TForm1::TabMemo(int index) const {
  QWidget* sheet = PageControl1->widget(index);
  return sheet ? sheet->findChild<TMemo*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

TMemo* TForm1::AddTab(const QString& caption) {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* memo = new TMemo(sheet);
  layout->addWidget(memo);
  // Tab leaves the memo for the next part of the window.
  memo->setTabChangesFocus(true);
  new SqlHighlighter(memo);
  AttachCompleter(memo);
  memo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(
      memo, &QWidget::customContextMenuRequested, this,
      [this, memo](const QPoint& at) { QueryMenu(memo)->exec(memo->mapToGlobal(at)); });
  PageControl1->addTab(sheet, caption);
  UpdateRunButton();
  return memo;
}

void TForm1::RefreshCaption(int index) {
  PageControl1->setTabText(index, ToQString(TabCaption(TabMemo(index)->Text())));
}

void TForm1::UpdateRunButton() {
  Button2->setEnabled(PageControl1->count() > 0);
}

bool TForm1::SaveTabs() {
  // Nothing is written while any tab holds a character its file cannot.
  for (int n = 0; n < PageControl1->count(); ++n) {
    TMemo* memo = TabMemo(n);
    if (WarnUnstorable(n, 0, memo->document()->characterCount() - 1,
                       "an 8-bit query file cannot hold. Nothing was saved"))
      return false;
  }
  const int tabs = PageControl1->count();
  int saved = 0;
  try {
    for (int n = 0; n < tabs; ++n) {
      TabMemo(n)->SaveToFile(QueryFileName(n));
      ++saved;
    }
  } catch (...) {
    ShowStatus(SaveStatus(saved, tabs, "query" + std::to_string(saved) + ".sql"));
    throw;
  }
  ShowStatus(SaveStatus(saved, tabs, ""));
  return true;
}

}  // namespace qv::app
