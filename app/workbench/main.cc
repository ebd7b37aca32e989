// The workbench program: creates the main window on the sample database
// in the programs' own folder and runs the window until it is closed.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/workbench/start.h"
#include "platform/qt/shell_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // --quit-after SECONDS: the window closes itself that long after it
  // shows, as if the user closed it, and the program ends with status 0.
  // Checks of an installed program use it to start and end the window
  // without a user.
  int quit_after_ms = -1;
  const QStringList args = QApplication::arguments();
  if (const qsizetype at = args.indexOf("--quit-after"); at >= 0) {
    bool ok = false;
    const double seconds = at + 1 < args.size() ? args[at + 1].toDouble(&ok) : 0;
    if (!ok || !(seconds >= 0 && seconds <= 86400)) {
      std::fputs("quorvane-workbench: --quit-after needs a number of seconds\n", stderr);
      return 2;
    }
    quit_after_ms = static_cast<int>(seconds * 1000);
  }
  // Errors raised in window handlers go to a message box; Browse shows the
  // Qt folder dialog.
  qv::InstallQtPlatform();
  std::unique_ptr<qv::app::TForm1> Form1 = qv::app::CreateMainForm();
  if (!Form1) return 1;
  Form1->show();
  if (quit_after_ms >= 0) QTimer::singleShot(quit_after_ms, Form1.get(), &QWidget::close);
  return application.exec();
}
