// Program start: the message that the log file cannot be made names the
// folder as it stands, whatever characters its name holds.
#include <QLabel>
#include <QMessageBox>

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
};

QTEST_MAIN(ReviewTest)
#include "review_test.moc"
