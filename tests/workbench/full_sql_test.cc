// Run as full SQL in the window: Ctrl+Alt+Return or the query memo's menu
// entry reads the tab (or its selection) with SQLite's SQL; the records
// fill the grid, where copy, sort and CSV export work on them as on any
// result; the status line and the log pane name the dialect; an error
// selects its place in the tab; a writing statement is refused.
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::testing::BoxCloser;
using qv::testing::TableText;

namespace {

// Runs statements as full SQL against a small people table and checks what the window shows
// afterwards. Window starts on the table built here; a test puts a statement in the memo, starts
// it by keys, menu entry or direct call, and reads the outcome from the grid's model, status line,
// log pane or files. Where a run is meant to fail, a BoxCloser is set up first to gather the error
// boxes. The records include a Latin-1 byte in a name, an empty age, and ages that sort
// differently as text.
std::string People() {
  return TableText(
      R"(<table fields="id,name,city,age" types="autoinc,string,string,integer" lastid="3">)",
      {{"0", "Ann", "Oslo", "42"},
       {"1", "bob", "Porto", "9"},
       {"2", "Zo\xEB", "Oslo", "100"},
       {"3", "Cy", "Porto", ""}});
}

struct Window : qv::testing::PeopleWindow {
  Window() : PeopleWindow(People(), "SELECT 1\r\n") {}
  // The measured time becomes a plain T, so the whole line can be compared with fixed text.
  QString Status() const { return qv::testing::WithoutTime(form->StatusLine->text()); }
  QAbstractItemModel* Model() const { return form->DBGrid1->model(); }
  // Reads the values in the model's present row order, so a sort shows in the result.
  QStringList Column(int column) const {
    QStringList values;
    for (int row = 0; row < Model()->rowCount(); ++row) values << Cell(row, column);
    return values;
  }
  void PressFullSqlKeys() {
    QTest::keyClick(Memo(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
  }
  void Select(int from, int to) {
    QTextCursor cursor(Memo()->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Memo()->setTextCursor(cursor);
  }
  QString Selected() const { return Memo()->textCursor().selectedText(); }
};

}  // namespace

class FullSqlTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void TheKeysReadTheTabIntoTheGrid() {
    Window window;
    BoxCloser closer;
    window.form->show();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    // Porto has bob (9) and Cy, whose empty age MAX passes over, giving 2 and 9; Oslo has 42 and
    // 100, giving 2 and 100. DESC puts Porto first.
    window.Memo()->SetText(
        "SELECT city, COUNT(*) AS n, MAX(age) AS oldest FROM people GROUP BY city "
        "ORDER BY city DESC");
    window.Memo()->setFocus();
    window.PressFullSqlKeys();
    const QString dot = " \u00B7 ";
    QCOMPARE(closer.boxes.size(), size_t(0));
    QCOMPARE(window.Status(), "Full SQL" + dot + "2 records" + dot + "T ms");
    QCOMPARE(window.Column(0), QStringList({"Porto", "Oslo"}));
    QCOMPARE(window.Column(1), QStringList({"2", "2"}));
    QCOMPARE(window.Column(2), QStringList({"9", "100"}));
    QVERIFY(window.form->Memo1->Text().find("Full SQL read: 2 records") !=
            std::string::npos);
    // Sorting by a title, copying and the CSV export work on it.
    window.Model()->sort(2, Qt::AscendingOrder);
    // Ascending by number keeps 9 before 100; compared as text, 100 would come first.
    QCOMPARE(window.Column(2), QStringList({"9", "100"}));
    window.form->DBGrid1->selectAll();
    window.form->CopySelection(true);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("city\tn\toldest\nPorto\t2\t9\nOslo\t2\t100\n"));
    window.form->ExportResult(window.exe.Path() + "out.csv");
    QCOMPARE(window.exe.Read("out.csv"),
             std::string("city,n,oldest\nPorto,2,9\nOslo,2,100\n"));
    // Run is the dialect's again.
    window.form->Button2->click();
    QVERIFY(!window.Status().startsWith("Full SQL"));
  }

  void TheMenuEntryReadsTheSelection() {
    Window window;
    window.Memo()->SetText(
        "SELECT name FROM people WHERE age >= 42 OR age IS NULL; junk");
    // The first 55 characters end with the semicolon, so junk stays outside the selection; read
    // along with it, it would be a syntax error.
    window.Select(0, 55);
    // The entry's text speaks of the selection, so the menu is built after selecting.
    std::unique_ptr<QMenu> menu = window.form->QueryMenu(window.Memo());
    QAction* entry = menu->findChild<QAction*>("RunFullSqlAction");
    QVERIFY(entry);
    QCOMPARE(entry->text(), QString("Run selection as full SQL (read only)"));
    entry->trigger();
    // Ages 42 and 100 meet the first condition and Cy the second, as an empty age reads as NULL;
    // bob's 9 meets neither.
    QCOMPARE(window.Column(0), QStringList({"Ann", "Zo\u00EB", "Cy"}));
  }

  void AnErrorSelectsItsPlace() {
    Window window;
    BoxCloser closer;
    window.Memo()->SetText("SELECT name,\n  nme FROM people");
    window.form->RunFullSql();
    QCOMPARE(window.Selected(), QString("nme"));
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].text, QString("Error: no such column: nme"));
    // Line and column count from 1: two blanks put nme at column 3. The log shows the statement
    // with its line feed and indent as one space.
    QVERIFY(window.form->Memo1->Text().find("Cause: statement 1 (SELECT name, nme FROM "
                                            "people): full SQL: no such column: "
                                            "nme (at line 2, column 3") !=
            std::string::npos);
    QVERIFY(window.Status().startsWith("Full SQL"));
  }

  void AWritingStatementIsRefused() {
    Window window;
    BoxCloser closer;
    window.Run("DELETE FROM people WHERE age < 20");
    QVERIFY(window.form->Button5->isEnabled());
    // Read after the DELETE, so that any later difference would come from the refused UPDATE.
    const std::string table = window.exe.Read("data/testdb/people.xml");
    window.Memo()->SetText("UPDATE people SET age = 1");
    window.form->RunFullSql();
    QCOMPARE(closer.boxes.back().text, QString("Error: Full SQL only reads"));
    QCOMPARE(window.exe.Read("data/testdb/people.xml"), table);
    // The dialect's last change can still be undone.
    QVERIFY(window.form->Button5->isEnabled());
  }
};

QTEST_MAIN(FullSqlTest)
#include "full_sql_test.moc"
