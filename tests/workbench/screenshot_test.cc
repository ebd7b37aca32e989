// The window as a user first sees it working: the sample database and
// query files of the source tree, Run pressed on the first tab. The
// picture must show the records; with QUORVANE_SCREENSHOT set to a file
// name the picture is also saved there (tools/screenshot.sh makes the
// README's picture this way), and with QUORVANE_SCHEMA_SCREENSHOT the one
// with the schema pane open.
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSet>

#include "app/workbench/schema_pane.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::testing::ExeFolder;

namespace {

void CopyFiles(const QString& from, const QString& to, const QString& pattern) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList({pattern}, QDir::Files)) {
    QVERIFY(QFile::copy(from + "/" + name, to + "/" + name));
  }
}

}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void FirstRunOnTheSampleDatabase() {
    ExeFolder exe("quorvane-XXXXXX");
    const QString source = QUORVANE_SOURCE_DIR;
    const QString home = QString::fromStdString(exe.Path());
    CopyFiles(source + "data/testdb", home + "data/testdb", "*.xml");
    CopyFiles(source + "sql", home + "sql", "query*.sql");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Button2->click();
    QVERIFY(form.DBGrid1->model()->rowCount() > 0);
    QCOMPARE(form.Quorvane1->LastError(), std::string());
    QCoreApplication::processEvents();

    const QImage image = form.grab().toImage();
    QCOMPARE(image.size() / image.devicePixelRatio(),
             QSize(525, 424 + TForm1::kStatusLineHeight));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
      for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() >= 16, "the window drew next to nothing");

    const QString target = qEnvironmentVariable("QUORVANE_SCREENSHOT");
    if (!target.isEmpty()) {
      QVERIFY2(image.save(target, "PNG"), qPrintable("cannot write " + target));
      qInfo("saved %s", qPrintable(target));
    }
  }

  // The same run with the schema pane open (F4): the folder's tables with
  // their counts and fields beside the described window. Saved to
  // QUORVANE_SCHEMA_SCREENSHOT when it is set.
  void SchemaPaneOnTheSampleDatabase() {
    ExeFolder exe("quorvane-XXXXXX");
    const QString source = QUORVANE_SOURCE_DIR;
    const QString home = QString::fromStdString(exe.Path());
    CopyFiles(source + "data/testdb", home + "data/testdb", "*.xml");
    CopyFiles(source + "sql", home + "sql", "query*.sql");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Button2->click();
    QCOMPARE(form.Quorvane1->LastError(), std::string());
    QTest::keyClick(&form, Qt::Key_F4);
    QTRY_COMPARE(form.size(),
                 QSize(525 + TForm1::kSchemaPaneWidth, 424 + TForm1::kStatusLineHeight));
    QVERIFY(form.SchemaPane->topLevelItemCount() >= 3);
    QCoreApplication::processEvents();

    const QImage image = form.grab().toImage();
    QCOMPARE(image.size() / image.devicePixelRatio(), form.size());
    const QString target = qEnvironmentVariable("QUORVANE_SCHEMA_SCREENSHOT");
    if (!target.isEmpty()) {
      QVERIFY2(image.save(target, "PNG"), qPrintable("cannot write " + target));
      qInfo("saved %s", qPrintable(target));
    }
  }
};

QTEST_MAIN(ScreenshotTest)
#include "screenshot_test.moc"
