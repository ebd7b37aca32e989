/*
 * Takes an error from a window's event handler to a message box: RunHandler catches what the
 * handler throws and calls HandleException, which reaches ShowErrorBox once InstallErrorBox has
 * registered it.
 */
#include "platform/qt/error_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/application.h"
#include "platform/qt/latin1.h"

namespace qv {

std::string ErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
  // Reached when there is no error to rethrow.
  return std::string();
}

void ShowErrorBox(std::exception_ptr error) {
  if (!error) return;
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                  ToQString(ErrorText(error)), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("ErrorBox");
  // The text as it stands: a file name may hold what Qt would take for
  // markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void InstallErrorBox() {
  SetExceptionHandler(&ShowErrorBox);
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    // Must stay inside the catch block, where the error is still the current exception.
    HandleException();
  }
}

}  // namespace qv
