// Closing the window: a prompt when a query tab differs from its file.
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <exception>

#include "app/workbench/form1.h"
#include "platform/application.h"
#include "platform/file_system.h"

namespace qv::app {

bool TForm1::HasUnsavedTabs() const {
  for (int n = 0; n < PageControl1->count(); ++n) {
    const std::string file = QueryFileName(n);
    if (!FileExists(file)) return true;
    // The tab's lines against the lines the file shows when loaded into a
    // memo, so that a file the memo shows differently (LF ends, a last
    // line without one) is not taken for a change.
    try {
      TMemo loaded;
      loaded.SetText(TMemo::FileText(file));
      if (loaded.Lines() != TabMemo(n)->Lines()) return true;
    } catch (const std::exception&) {
      return true;
    }
  }
  return false;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!HasUnsavedTabs()) {
    event->accept();
    return;
  }
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                  "Some query tabs differ from their query files.", QMessageBox::NoButton,
                  this);
  box.setObjectName("CloseBox");
  box.setInformativeText("Save tabs before closing?");
  QPushButton* save = box.addButton("Save tabs", QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton("Discard", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  bool close = box.clickedButton() == discard;
  if (box.clickedButton() == save) {
    // A save that fails, or warns and writes nothing, keeps the window.
    try {
      close = SaveTabs();
    } catch (...) {
      HandleException();
    }
  }
  if (close) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace qv::app
