// The workbench program: creates the main window on the sample database
// in the program's folder (or on the folder given as its argument) and
// runs the window until it is closed. --help and --version print and end
// the program before any window (or display) is needed.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/workbench/arguments.h"
#include "app/workbench/dark_palette.h"
#include "app/workbench/start.h"
#include "platform/qt/error_box.h"
#include "platform/qt/latin1.h"
#include "platform/qt/shell_dialog.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      return qv::app::ParseWorkbenchArguments({argv[0], arg}, std::cout, std::cerr)
          .exit_status;
    }
  }
  QApplication application(argc, argv);
  // What is left once Qt has taken its own options, as the bytes given.
  std::vector<std::string> args;
  for (const QString& arg : QApplication::arguments())
    args.push_back(arg.toLocal8Bit().toStdString());
  const qv::app::WorkbenchArguments options =
      qv::app::ParseWorkbenchArguments(args, std::cout, std::cerr);
  if (options.finished) return options.exit_status;
  if (options.dark) qv::app::UseDarkPalette();
  // Errors raised in window handlers go to a message box; Browse shows the
  // Qt folder dialog.
  qv::InstallErrorBox();
  qv::InstallQtShell();
  std::unique_ptr<qv::app::TForm1> Form1 = qv::app::CreateMainForm(std::cerr);
  if (!Form1) return 1;
  // The folder box shows the folder's bytes one character each, as Run
  // hands them back to the engine.
  if (!options.folder.empty()) Form1->Edit1->setText(qv::ToQString(options.folder));
  Form1->show();
  // --quit-after: the window closes itself as if the user closed it.
  if (options.quit_after_ms >= 0)
    QTimer::singleShot(options.quit_after_ms, Form1.get(), &QWidget::close);
  return application.exec();
}
