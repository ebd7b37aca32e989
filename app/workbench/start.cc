/*
 * Builds the main form and hands it to the caller, or shows the reason in a modal box and hands
 * back nullptr. A QApplication must exist before the call, since both ways create widgets.
 */
#include "app/workbench/start.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>

#include "platform/qt/latin1.h"

namespace qv::app {
namespace {

void ShowStartError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                  ToQString(text), QMessageBox::Ok);
  box.setObjectName("StartErrorBox");
  // The folder's name as it stands, markup-like characters included.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

// The box blocks until the user closes it, so nullptr comes back only after the reason was read.
std::unique_ptr<TForm1> CreateMainForm(std::ostream& err) {
  try {
    auto form = std::make_unique<TForm1>();
    const std::string warning = form->Quorvane1->LogFileWarning();
    if (!warning.empty()) err << "quorvane-workbench: " << warning << std::endl;
    return form;
  } catch (const std::exception& e) {
    ShowStartError(std::string("The workbench cannot start.\n\n") + e.what());
  }
  return nullptr;
}

}  // namespace qv::app
