// The workbench program: creates the main window on the sample database
// beside the executable and runs the window until it is closed.
#include <QApplication>
#include <memory>

#include "app/workbench/start.h"
#include "platform/qt/shell_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Errors raised in window handlers go to a message box; Browse shows the
  // Qt folder dialog.
  qv::InstallQtPlatform();
  std::unique_ptr<qv::app::TForm1> Form1 = qv::app::CreateMainForm();
  if (!Form1) return 1;
  Form1->show();
  return application.exec();
}
