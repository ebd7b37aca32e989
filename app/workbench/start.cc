#include "app/workbench/start.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>

#include "platform/errors.h"
#include "platform/program_folder.h"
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

std::unique_ptr<TForm1> CreateMainForm() {
  try {
    return std::make_unique<TForm1>();
  } catch (const InOutError& e) {
    ShowStartError("The log file quorvane.log cannot be created in " + ProgramFolder() +
                   ", so the workbench cannot start.\n\n" + e.what());
  } catch (const std::exception& e) {
    ShowStartError(std::string("The workbench cannot start.\n\n") + e.what());
  }
  return nullptr;
}

}  // namespace qv::app
