// Program start: the main window cannot be made without its log file, and
// the message that says so names the folder as it stands, whatever
// characters its name holds.
#include "app/workbench/start.h"
#include "workbench/workbench_fixture.h"

using qv::testing::BoxCloser;
using qv::testing::ExeFolder;

class StartTest : public QObject {
  Q_OBJECT

 private slots:
  void CreatesTheWindowAndAnEmptyLogFile() {
    ExeFolder exe;
    exe.Write("quorvane.log", "old lines\r\n");
    std::unique_ptr<qv::app::TForm1> form = qv::app::CreateMainForm();
    QVERIFY(form);
    QCOMPARE(exe.Read("quorvane.log"), std::string());
  }

  void ALogFileThatCannotBeCreatedIsToldAndNoWindowIsMade() {
    ExeFolder exe;
    exe.MakeFolder("quorvane.log");  // a folder where the log file should go
    BoxCloser closer;
    std::unique_ptr<qv::app::TForm1> form = qv::app::CreateMainForm();
    QVERIFY(!form);
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("StartErrorBox"));
    QVERIFY2(closer.boxes[0].text.contains("quorvane.log"),
             qPrintable(closer.boxes[0].text));
  }
  void TheStartErrorShowsAFolderNameThatLooksLikeMarkupAsItStands() {
    ExeFolder exe("<b>quorvane-XXXXXX");
    exe.MakeFolder("quorvane.log");
    QString text;
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(10, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->text();
      format = box->textFormat();
      box->done(QMessageBox::Ok);
    });
    QVERIFY(!qv::app::CreateMainForm());
    QVERIFY2(text.contains(qv::testing::Latin1(exe.Path())), qPrintable(text));
    QCOMPARE(format, Qt::PlainText);
  }
};

QTEST_MAIN(StartTest)
#include "start_test.moc"
