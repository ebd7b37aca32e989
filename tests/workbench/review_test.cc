// Program start: the message that the log file cannot be made names the
// folder as it stands, whatever characters its name holds. The keypad's
// Enter presses Run as the main Enter does.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/workbench/start.h"
#include "workbench_fixture.h"

using qv::testing::ExeFolder;

class ReviewTest : public QObject {
  Q_OBJECT

 private slots:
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

  void TheKeypadEnterPressesRun_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("folder box") << "Edit1";
    QTest::newRow("grid") << "DBGrid1";
  }
  void TheKeypadEnterPressesRun() {
    QFETCH(QString, focus);
    ExeFolder exe;
    exe.Write("data/testdb/people.xml", qv::testing::PeopleFile());
    exe.Write("sql/query0.sql", "SELECT name FROM people\r\n");
    qv::app::TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A real keyboard marks the keypad's keys with the keypad modifier.
    QTest::keyClick(form.findChild<QWidget*>(focus), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(form.Quorvane1->Active());
    QCOMPARE(form.DBGrid1->model()->rowCount(), 3);
  }
};

QTEST_MAIN(ReviewTest)
#include "review_test.moc"
