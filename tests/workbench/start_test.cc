// Program start: the main window and its log file, and the warning when
// the log file cannot be made.
#include "app/workbench/start.h"

#include <sstream>

#include "workbench/workbench_fixture.h"

using qv::testing::BoxCloser;
using qv::testing::ExeFolder;

class StartTest : public QObject {
  Q_OBJECT

 private slots:
  void CreatesTheWindowAndAnEmptyLogFile() {
    ExeFolder exe;
    exe.Write("quorvane.log", "old lines\r\n");
    std::ostringstream err;
    std::unique_ptr<qv::app::TForm1> form = qv::app::CreateMainForm(err);
    QVERIFY(form);
    QCOMPARE(exe.Read("quorvane.log"), std::string());
    QCOMPARE(err.str(), std::string());
  }

  // A log file that cannot be made costs the file, not the window: one
  // warning line names the folder as it stands, and no box is shown.
  void ALogFileThatCannotBeCreatedIsAWarningAndTheWindowStarts() {
    ExeFolder exe("<b>quorvane-XXXXXX");
    exe.MakeFolder("quorvane.log");  // a folder where the log file should go
    BoxCloser closer;
    std::ostringstream err;
    std::unique_ptr<qv::app::TForm1> form = qv::app::CreateMainForm(err);
    QVERIFY(form);
    QCOMPARE(closer.boxes.size(), size_t(0));
    const std::string warning = err.str();
    QCOMPARE(warning, "quorvane-workbench: warning: cannot create the log file " +
                          exe.Path() + "quorvane.log: Is a directory; the run goes on\n");
  }
};

QTEST_MAIN(StartTest)
#include "start_test.moc"
