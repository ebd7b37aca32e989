// The schema pane: hidden at start, shown and hidden by F4 and by the
// folder box's menu, widening the window so that the described parts keep
// their sizes; what it lists, when it lists anew, and the names it puts
// into the active tab.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "app/workbench/panel.h"
#include "app/workbench/schema_pane.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::SchemaTree;
using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::PeopleTable;
using qv::testing::PeopleWindow;

namespace {

// Each table's line, and under it its fields' lines: "name|count or type".
QStringList Listed(const QTreeWidget& tree) {
  QStringList lines;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* table = tree.topLevelItem(i);
    lines << table->text(0) + "|" + table->text(1);
    for (int k = 0; k < table->childCount(); ++k)
      lines << "  " + table->child(k)->text(0) + "|" + table->child(k)->text(1);
  }
  return lines;
}

QAction* MenuEntry(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

class SchemaPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void ShowingWidensTheWindowAndKeepsTheDescribedParts() {
    PeopleWindow bench(PeopleTable(), "SELECT * FROM people\r\n");
    TForm1& form = *bench.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(!form.SchemaPane->isVisible());
    QCOMPARE(form.size(), QSize(525, 424 + TForm1::kStatusLineHeight));
    const int pane = TForm1::kSchemaPaneWidth;
    for (int round = 0; round < 2; ++round) {
      QTest::keyClick(&form, Qt::Key_F4);
      QTRY_COMPARE(form.size(), QSize(525 + pane, 424 + TForm1::kStatusLineHeight));
      QVERIFY(form.SchemaPane->isVisible());
      QCOMPARE(form.SchemaPane->geometry(),
               QRect(0, 0, pane, 424 + TForm1::kStatusLineHeight));
      // Every described part keeps its size and its place beside the pane.
      QCOMPARE(form.Panel1->geometry(), QRect(pane, 0, 525, 33));
      QCOMPARE(form.Edit1->geometry(), QRect(80, 7, 437, 21));
      QCOMPARE(form.Button1->geometry(), QRect(8, 8, 62, 20));
      QCOMPARE(form.PageControl1->size(), QSize(441, 152));
      QCOMPARE(form.Button2->geometry(), QRect(11, 130, 62, 20));
      QCOMPARE(form.Button5->geometry(), QRect(11, 107, 62, 20));
      QCOMPARE(form.DBGrid1->size(), QSize(525, 165));
      QCOMPARE(form.Memo1->size(), QSize(525, 68));
      QCOMPARE(form.DBGrid1->mapTo(&form, QPoint(0, 0)), QPoint(pane, 33 + 152 + 3));
      QCOMPARE(form.StatusLine->geometry(),
               QRect(pane, 424, 525, TForm1::kStatusLineHeight));
      // Hiding gives the described window back, the second time by the
      // folder box's menu.
      if (round == 0) {
        QTest::keyClick(&form, Qt::Key_F4);
      } else {
        auto menu = form.FolderMenu();
        QAction* entry = MenuEntry(*menu, "Show schema pane");
        QVERIFY(entry && entry->isChecked());
        entry->trigger();
      }
      QTRY_COMPARE(form.size(), QSize(525, 424 + TForm1::kStatusLineHeight));
      QVERIFY(!form.SchemaPane->isVisible());
      QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 525, 33));
      QCOMPARE(form.DBGrid1->size(), QSize(525, 165));
    }
    // The menu's entry shows the pane too; the box keeps its own entries.
    auto menu = form.FolderMenu();
    QVERIFY(MenuEntry(*menu, "Show schema pane") &&
            !MenuEntry(*menu, "Show schema pane")->isChecked());
    QVERIFY(menu->actions().size() > 3);
    MenuEntry(*menu, "Show schema pane")->trigger();
    QTRY_VERIFY(form.SchemaPane->isVisible());
  }

  void ListsTablesFieldsAndCountsAndFollowsRunsAndTheFolder() {
    BoxCloser closer;
    PeopleWindow bench(PeopleTable(), "SELECT * FROM people\r\n");
    bench.exe.Write("data/testdb/broken.xml", "<table fields=\"x\" lastid=\"zz\">\r\n");
    TForm1& form = *bench.form;
    form.ToggleSchemaPane();
    QCOMPARE(Listed(*form.SchemaPane),
             (QStringList{"broken|cannot be read", "people|3 records", "  id|autoinc",
                          "  name|string", "  age|integer"}));
    QVERIFY(!form.SchemaPane->topLevelItem(0)->toolTip(0).isEmpty());
    // A run that adds a table and a record lists anew; a folded table stays
    // folded.
    form.SchemaPane->topLevelItem(1)->setExpanded(false);
    bench.Run(
        "CREATE TABLE pets (id INT AUTO_INCREMENT, name VARCHAR(20));\r\n"
        "INSERT INTO people (name, age) VALUES ('Dag', 50)");
    QCOMPARE(Listed(*form.SchemaPane),
             (QStringList{"broken|cannot be read", "people|4 records", "  id|autoinc",
                          "  name|string", "  age|integer", "pets|0 records",
                          "  id|autoinc", "  name|string"}));
    QVERIFY(!form.SchemaPane->topLevelItem(1)->isExpanded());
    QVERIFY(form.SchemaPane->topLevelItem(2)->isExpanded());
    // Undo changes the count back.
    form.Button5->click();
    QCOMPARE(form.SchemaPane->topLevelItem(1)->text(1), QString("3 records"));
    // Another folder in the box is listed once the typing pauses; one that
    // cannot be listed says so.
    bench.exe.Write("other/one.xml", PeopleTable());
    form.Edit1->setText(QString::fromStdString(bench.exe.Path() + "other/"));
    QTRY_COMPARE(Listed(*form.SchemaPane).value(0), QString("one|3 records"));
    form.Edit1->setText(QString::fromStdString(bench.exe.Path() + "missing/"));
    QTRY_COMPARE(Listed(*form.SchemaPane), QStringList{"No tables here|"});
  }

  void ChoosingANamePutsItIntoTheTabAtTheCursor() {
    PeopleWindow bench(PeopleTable(), "SELECT  FROM \r\n");
    TForm1& form = *bench.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.ToggleSchemaPane();
    QTextCursor cursor = bench.Memo()->textCursor();
    cursor.setPosition(7);
    bench.Memo()->setTextCursor(cursor);
    QTreeWidgetItem* people = form.SchemaPane->topLevelItem(0);
    QTreeWidgetItem* name = people->child(1);
    QTRY_VERIFY(form.SchemaPane->visualItemRect(name).isValid());
    QCoreApplication::processEvents();
    const QRect at = form.SchemaPane->visualItemRect(name);
    // A double-click, as the platform sends it: a press first, then the
    // second press as a double-click.
    QTest::mousePress(form.SchemaPane->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseRelease(form.SchemaPane->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(form.SchemaPane->viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(qv::testing::Latin1(bench.Memo()->Text()), QString("SELECT name FROM \r\n"));
    QVERIFY(bench.Memo()->hasFocus());
    QVERIFY(people->isExpanded());
    // Enter in the pane chooses too, and does not press Run.
    cursor = bench.Memo()->textCursor();
    cursor.setPosition(17);
    bench.Memo()->setTextCursor(cursor);
    form.SchemaPane->setFocus();
    form.SchemaPane->setCurrentItem(people);
    QTest::keyClick(form.SchemaPane, Qt::Key_Return);
    QCOMPARE(bench.Memo()->Text(), std::string("SELECT name FROM people\r\n"));
    QVERIFY(!form.Quorvane1->Active());
  }
};

QTEST_MAIN(SchemaPaneTest)
#include "schema_pane_test.moc"
