// The status line below the log pane: what a run gave (records, time),
// what it changed and whether Undo is there, which statement failed; what
// Save tabs and Undo did. Also Run selection, which runs only the selected
// text through the steps of Run.
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <QToolTip>

#include "app/workbench/status_label.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::testing::BoxCloser;
using qv::testing::PeopleTable;

namespace {

// The bench of these tests: the people table, one query over it, and short ways to the status text
// and to a selection. The table's ages matter to the rows below: one record is under 20, one is
// over 40.
struct Window : qv::testing::PeopleWindow {
  Window() : PeopleWindow(PeopleTable(), "SELECT * FROM people\r\n") {}
  QString Status() const { return form->StatusLine->text(); }
  // The status with the run's time taken out.
  QString StatusWithoutTime() const { return qv::testing::WithoutTime(Status()); }
  // Positions count characters in the memo's document, where a line break is one place even if the
  // text was set with "\r\n". The anchor stays at from and the cursor ends at to, so equal values
  // leave no selection.
  void Select(int from, int to) {
    QTextCursor cursor(Memo()->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Memo()->setTextCursor(cursor);
  }
};

}  // namespace

// Qt Test calls the private slots in order, and a slot ending in _data first, to fill the rows of
// the test it is named after. Every test, and every row, builds its own Window, so no change to
// the table reaches the next one.
class StatusLineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void RunSaysWhatItGaveAndChanged_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("status");
    // The separator between the parts of the status. The time differs from run to run, so the rows
    // are written with "T" in its place and compared with StatusWithoutTime().
    const QString dot = " \u00B7 ";
    QTest::newRow("select") << "SELECT * FROM people"
                            << "3 records" + dot + "T ms";
    QTest::newRow("one record") << "SELECT name FROM people WHERE age > 40"
                                << "1 record" + dot + "T ms";
    // The leading count is that of the result, not of the table: a change answers with one record
    // of its own. What it did to the table follows after the time.
    QTest::newRow("change") << "DELETE FROM people WHERE age < 20"
                            << "1 record" + dot + "T ms" + dot + "1 removed" + dot +
                                   "changed people.xml" + dot + "Undo available";
    // Two statements answer with one record each, hence "2 records"; the added and changed rows
    // are summed apart from that, over the whole run.
    QTest::newRow("changes")
        << "INSERT INTO people (name) VALUES ('Di'); UPDATE people SET "
           "age = 1 WHERE age > 20"
        << "2 records" + dot + "T ms" + dot + "1 added, 2 changed" + dot +
               "changed people.xml" + dot + "Undo available";
    // A change that fails leaves the table and its backup as they were:
    // nothing changed, and nothing to undo.
    QTest::newRow("failed change")
        << "UPDATE people SET age = 5 WHERE nme = 'x'"
        << "1 record" + dot + "T ms" + dot + "statement 1 failed: Error: Finding table";
    // Statement 1 fails; statement 2 reports an error of its own.
    QTest::newRow("two failures")
        << "DELETE FROM people WHERE nme = 'x'; SELECT date FROM people"
        << "2 records" + dot + "T ms" + dot + "statement 1 failed: Error: Finding table";
    // An empty script is no failure: no records are counted, yet the time is still given.
    QTest::newRow("empty") << ""
                           << "No result" + dot + "T ms";
    // The error takes up a record of the result, so a failing SELECT shows "1 record" and not "No
    // result".
    QTest::newRow("failing")
        << "SELECT * FROM nobody"
        << "1 record" + dot + "T ms" + dot +
               "statement 1 failed: Error: Unknown word in SQL expression";
  }
  void RunSaysWhatItGaveAndChanged() {
    QFETCH(QString, script);
    QFETCH(QString, status);
    Window window;
    // Must be in place before the click, since the failing rows raise a box during the run.
    BoxCloser closer;
    window.Memo()->SetText(script.toStdString());
    window.form->Button2->click();
    QCOMPARE(window.StatusWithoutTime(), status);
  }

  void AFailingRunSelectsTheStatementThatFailedFirst_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("number");
    // Statement 2 fails; statement 3 repeats its error.
    const QString script =
        "SELECT * FROM people;\n# a comment\nDELETE FROM nobody WHERE id = 1;\n"
        "SELECT * FROM nobody";
    // The comment line is not counted as a statement, so DELETE is number 2, and the selection has
    // to begin at DELETE, not at the "#".
    QTest::newRow("run") << script << false << "DELETE FROM nobody WHERE id = 1" << 2;
    // Run selection: the places count from where the selection starts.
    QTest::newRow("selection") << "SELECT 1;\nDROP TABLE nobody;\nSELECT 2" << true
                               << "DROP TABLE nobody" << 1;
  }
  void AFailingRunSelectsTheStatementThatFailedFirst() {
    QFETCH(QString, script);
    QFETCH(bool, selection);
    QFETCH(QString, selected);
    QFETCH(int, number);
    Window window;
    BoxCloser closer;
    window.Memo()->setPlainText(script);
    if (selection) {
      // "SELECT 1;" and its line break take places 0 to 9, so 10 is the D of DROP.
      // characterCount() includes the document's closing paragraph mark, so the last place a
      // cursor can take is one less.
      window.Select(10, window.Memo()->document()->characterCount() - 1);
      window.form->RunSelection();
    } else {
      window.form->Button2->click();
    }
    // One box for the whole run, even in the row where two statements fail.
    QCOMPARE(closer.boxes.size(), size_t(1));
    const QString shown = window.Memo()->textCursor().selectedText();
    // Trimming and startsWith leave room for blanks around the statement and for text after it,
    // such as its semicolon.
    QVERIFY2(shown.trimmed().startsWith(selected), qPrintable(shown));
    QVERIFY2(
        window.Status().contains(QString("statement %1 failed: Error: ").arg(number)),
        qPrintable(window.Status()));
  }

  void ALongStatusLeavesTheWindowItsWidth() {
    Window window;
    window.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    // A plain label asks for the full width of its text, and the layout would pass that on as the
    // window's minimum width.
    window.form->StatusLine->setText(QString(400, 'x'));
    // Works the layout out at once; otherwise the widths below could still be those from before
    // the text was set.
    window.form->layout()->activate();
    QCOMPARE(window.form->width(), 525);
    QVERIFY(window.form->minimumWidth() <= 525);

    // The 8-bit warning, the longest status there is: cut with "…" short
    // of the cursor's place, the whole text its tool tip.
    {
      BoxCloser closer;
      window.Memo()->setPlainText("SELECT 'caf\u00e9 \u20ac' FROM people");
      window.form->Button2->click();
    }
    window.form->layout()->activate();
    QCoreApplication::processEvents();
    QCOMPARE(window.form->width(), 525);
    auto* status = qobject_cast<qv::app::StatusLabel*>(window.form->StatusLine);
    QVERIFY(status);
    QVERIFY2(window.Status().startsWith("Tab 1 (query0.sql): "),
             qPrintable(window.Status()));
    // The ellipsis is a single character, so chopped(1) leaves just the part that was kept, which
    // must be the beginning of the full text.
    QVERIFY(status->ShownText().endsWith(QChar(0x2026)));
    QVERIFY(window.Status().startsWith(status->ShownText().chopped(1)));
    // The shown text and the cursor's place share one line, so their widths together may not pass
    // the window's 525.
    QVERIFY(status->fontMetrics().horizontalAdvance(status->ShownText()) +
                status->fontMetrics().horizontalAdvance(status->Place()) <=
            525);
    // Sent straight to the label, so the test need not hover and wait for the tip's delay.
    QHelpEvent tip(QEvent::ToolTip, QPoint(10, 5), status->mapToGlobal(QPoint(10, 5)));
    QApplication::sendEvent(status, &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), window.Status());
  }

  void SaveAndUndoSayWhatTheyDid() {
    Window window;
    window.form->Button3->click();
    window.form->Button4->click();
    QCOMPARE(window.Status(), QString("Saved 2 tabs to sql/"));
    window.Memo()->SetText("UPDATE people SET age = 1 WHERE name = 'Cy'");
    window.form->Button2->click();
    window.form->Button5->click();
    QCOMPARE(window.Status(), QString("Undo put back people.xml"));
    // Undo has to give back the file exactly, not just the old value in the record.
    QCOMPARE(window.exe.Read("data/testdb/people.xml"), PeopleTable());
  }

  void RunSelectionRunsOnlyTheSelectedText() {
    Window window;
    window.Memo()->SetText(
        "DELETE FROM people\r\nSELECT name FROM people WHERE age > 40");
    // The second line only.
    window.Select(19, window.Memo()->document()->characterCount() - 1);
    // "DELETE FROM people" is 18 characters and the line break one, so the selection starts at 19.
    // Were the whole tab run, the records would be gone from the file checked below.
    window.form->RunSelection();
    QCOMPARE(window.form->Quorvane1->Sql,
             std::string("SELECT name FROM people WHERE age > 40"));
    QCOMPARE(window.form->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(window.exe.Read("data/testdb/people.xml"), PeopleTable());
    // The run's steps: the caption comes from the whole tab.
    QCOMPARE(window.form->PageControl1->tabText(0), QString("DELETE FROM "));

    // Without a selection nothing runs; the menu's item is disabled then.
    window.Select(3, 3);
    // Emptied first, because it still holds the query of the run above and could not show that
    // nothing ran.
    window.form->Quorvane1->Sql.clear();
    window.form->RunSelection();
    QCOMPARE(window.form->Quorvane1->Sql, std::string());
    QCOMPARE(window.Status(), QString("Nothing is selected to run"));
    std::unique_ptr<QMenu> menu = window.form->QueryMenu(window.Memo());
    QAction* run = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == "Run selection") run = action;
    }
    QVERIFY(run);
    QVERIFY(!run->isEnabled());
    window.Select(0, 18);
    // The menu is asked for again after the new selection. The assignment deletes the first menu,
    // so the entry is looked up anew in the second.
    menu = window.form->QueryMenu(window.Memo());
    for (QAction* action : menu->actions()) {
      if (action->text() == "Run selection") run = action;
    }
    QVERIFY(run->isEnabled());
  }

  void CtrlShiftReturnRunsTheSelection() {
    Window window;
    window.form->show();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.Memo()->SetText("SELECT name FROM people; DELETE FROM people");
    // The first 23 characters end just before the semicolon, which leaves the DELETE outside.
    window.Select(0, 23);
    window.Memo()->setFocus();
    QTest::keyClick(window.Memo(), Qt::Key_Return,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.form->Quorvane1->Sql, std::string("SELECT name FROM people"));
    QCOMPARE(window.exe.Read("data/testdb/people.xml"), PeopleTable());
    // The memo's text is as it was: no line break was typed.
    QCOMPARE(window.Memo()->Text(),
             std::string("SELECT name FROM people; DELETE FROM people"));
  }
};

// Supplies main(). The class is defined in a .cc file with Q_OBJECT, so its moc output has to be
// included after it.
QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
