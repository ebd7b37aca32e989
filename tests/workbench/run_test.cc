// Run and Undo: what a run puts into the grid, the log pane and the Undo
// button, the message boxes of failing runs, the keys that press Run, and
// Undo putting the table file back on disk, or saying why it did not.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::ExeFolder;
using qv::testing::Latin1;
using qv::testing::PeopleTable;

namespace {

// The window on a database folder holding the people table, with one tab.
struct Bench : qv::testing::PeopleWindow {
  Bench()
      : PeopleWindow(PeopleTable(), "SELECT name, age FROM people ORDER BY name\r\n") {}
  // The title as the grid's model gives it to the header, without the form having to be shown.
  QString Title(int column) const {
    return form->DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
  }
};

}  // namespace

// The tests type a script into the active memo and run it, then compare three places that must
// agree: the grid's model, the log pane and the files on disk. Button2 is Run, Button3 New tab and
// Button5 Undo. A successful change enables Undo and leaves people.xml.bak beside the table; that
// state outlasts later runs until Undo is pressed, so the order of the runs in a test matters. A
// BoxCloser records the message boxes, and their names tell a script error, another error and a
// refused undo apart.
class RunTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void StartStateIsClosedWithAnEmptyGrid() {
    Bench bench;
    QVERIFY(!bench.form->Quorvane1->Active());
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(bench.form->DBGrid1->model()->columnCount(), 0);
    QCOMPARE(bench.form->Memo1->Text(), std::string("Log file contains"));
    QCOMPARE(bench.form->windowTitle(), QString("Form1"));
  }

  void SelectFillsTheGridAndTheLogPane() {
    Bench bench;
    bench.form->Button2->click();
    QVERIFY(bench.form->Quorvane1->Active());
    const QAbstractItemModel* model = bench.form->DBGrid1->model();
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(bench.Title(0), QString("name"));
    QCOMPARE(bench.Title(1), QString("age"));
    // Row by row, two values to a row: row 1, column 1 is expected[3], "17". The order ignores
    // case; byte by byte, "Cy" would come before "bob".
    const QStringList expected = {"Ann", "42", "bob", "17", "Cy", "30"};
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 2; ++column) {
        QCOMPARE(bench.Cell(row, column), expected[row * 2 + column]);
      }
    }
    QCOMPARE(bench.form->Memo1->Text(), bench.form->Quorvane1->LogText());
    QVERIFY(
        Latin1(bench.form->Memo1->Text()).endsWith(" Command finished succesfully\r\n"));
    QVERIFY(!bench.form->Button5->isEnabled());
    // The twelfth character of the script is the comma.
    QCOMPARE(bench.form->PageControl1->tabText(0), QString("SELECT name,"));
  }

  void RunUsesTheFolderBoxAsTyped() {
    Bench bench;
    // A table of the same name with one other record, so that the result tells which folder was
    // read.
    bench.exe.Write("other/people.xml",
                    qv::testing::TableText(
                        R"(<table fields="id,name" types="autoinc,string" lastid="0">)",
                        {{"0", "Zed"}}));
    bench.form->Edit1->setText(Latin1(bench.exe.Path() + "other/"));
    bench.Run("SELECT name FROM people");
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(bench.Cell(0, 0), QString("Zed"));
  }

  void UndoPutsTheTableBackAndASelectLeavesUndoDisabled() {
    Bench bench;
    BoxCloser closer;
    bench.Run("UPDATE people SET age=5 WHERE name = 'bob'");
    QVERIFY(bench.form->Button5->isEnabled());
    // Shows that the change did reach the disk; without this the comparison after Undo would prove
    // nothing.
    QVERIFY(bench.exe.Read("data/testdb/people.xml") != PeopleTable());
    QVERIFY(bench.exe.Exists("data/testdb/people.xml.bak"));
    bench.form->Button5->click();
    QVERIFY(!bench.form->Button5->isEnabled());
    QCOMPARE(bench.exe.Read("data/testdb/people.xml"), PeopleTable());
    QVERIFY(!bench.exe.Exists("data/testdb/people.xml.bak"));
    bench.Run("SELECT * FROM people");
    QVERIFY(!bench.form->Button5->isEnabled());
    // Column 2 of SELECT * is age, after id and name: bob is 17 again, not 5.
    QCOMPARE(bench.Cell(1, 2), QString("17"));
    QCOMPARE(closer.boxes.size(), size_t(0));
  }

  void UndoAfterALaterSelectStillUndoesTheChange() {
    Bench bench;
    // Takes out Ann, 42, and Cy, 30, and leaves bob, 17, so the SELECT below shows one record.
    bench.Run("DELETE FROM people WHERE age > 20");
    QVERIFY(bench.form->Button5->isEnabled());
    bench.Run("SELECT * FROM people");
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 1);
    // A SELECT changes no file, so the DELETE before it can still be undone.
    QVERIFY(bench.form->Button5->isEnabled());
    bench.form->Button5->click();
    QVERIFY(!bench.form->Button5->isEnabled());
    QCOMPARE(bench.exe.Read("data/testdb/people.xml"), PeopleTable());
    // The grid keeps the records of the last run.
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 1);
  }

  // A failed change leaves the table and the backup of the change before
  // as they were: Undo still takes that change back.
  void UndoAfterAFailedChangeStillUndoesTheChangeBefore() {
    Bench bench;
    BoxCloser closer;
    bench.Run("DELETE FROM people WHERE age > 20");
    // The column nme does not exist, so this change fails before it can replace the backup that
    // the DELETE made.
    bench.Run("UPDATE people SET age = 5 WHERE nme = 'x'");
    QVERIFY(bench.form->Button5->isEnabled());
    bench.form->Button5->click();
    QVERIFY(!bench.form->Button5->isEnabled());
    QCOMPARE(bench.exe.Read("data/testdb/people.xml"), PeopleTable());
    // The failed UPDATE may bring up a box of its own, so only the refusal is ruled out, not boxes
    // in general.
    for (const auto& box : closer.boxes) QVERIFY(box.name != "UndoRefusedBox");
  }

  void UndoAfterAnotherProgramsChangeSaysSoAndKeepsBothFiles() {
    Bench bench;
    BoxCloser closer;
    bench.Run("UPDATE people SET age=5 WHERE name = 'bob'");
    QVERIFY(bench.form->Button5->isEnabled());
    // Another program changes the table after this window's change.
    const std::string theirs = qv::testing::TableText(
        R"(<table fields="id,name" types="autoinc,string" lastid="0">)", {{"0", "Zed"}});
    // The table is no longer what the UPDATE left, so putting the backup back would wipe out the
    // other program's work.
    bench.exe.Write("data/testdb/people.xml", theirs);
    const std::string backup = bench.exe.Read("data/testdb/people.xml.bak");
    bench.form->Button5->click();
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("UndoRefusedBox"));
    QVERIFY(closer.boxes[0].text.contains("people.xml"));
    // The refusal uses Undo up: the button goes off although nothing was put back, and the backup
    // stays on disk.
    QVERIFY(!bench.form->Button5->isEnabled());
    QCOMPARE(bench.exe.Read("data/testdb/people.xml"), theirs);
    QCOMPARE(bench.exe.Read("data/testdb/people.xml.bak"), backup);
  }

  void ScriptErrorShowsLastErrorAndTheLog() {
    Bench bench;
    BoxCloser closer;
    bench.Run("SELECT name FROM nosuch");
    const QString error = Latin1(bench.form->Quorvane1->LastError());
    QVERIFY(error.startsWith("Error: "));
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("LastErrorBox"));
    QCOMPARE(closer.boxes[0].text, error);
    QCOMPARE(bench.form->Memo1->Text(), bench.form->Quorvane1->LogText());
    QVERIFY(Latin1(bench.form->Memo1->Text()).contains(error));
    // The error also takes the place of the records: one column titled Result with the message in
    // its first row.
    QCOMPARE(bench.Title(0), QString("Result"));
    QCOMPARE(bench.Cell(0, 0), error);
    // The caption follows the script even when the run fails.
    QCOMPARE(bench.form->PageControl1->tabText(0), QString("SELECT name "));
  }

  void RepeatedColumnNamesAreShownAndKeepTheEarlierState() {
    Bench bench;
    BoxCloser closer;
    bench.Run("UPDATE people SET age=1 WHERE id = 0");
    QVERIFY(bench.form->Button5->isEnabled());
    // Marks the log pane, so that a run that rewrote it would be noticed.
    bench.form->Memo1->SetText("typed over");
    // The names differ only in case and still count as repeated. This comes up as ErrorBox, not as
    // the LastErrorBox of a script error, and leaves the dataset closed.
    bench.Run("SELECT name, NAME FROM people");
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("ErrorBox"));
    QVERIFY(!bench.form->Quorvane1->Active());
    // The log pane and Undo are left as they were.
    QCOMPARE(bench.form->Memo1->Text(), std::string("typed over"));
    QVERIFY(bench.form->Button5->isEnabled());
    // The UPDATE had made the caption "UPDATE peopl", so it was renewed for this script before the
    // run failed.
    QCOMPARE(bench.form->PageControl1->tabText(0), QString("SELECT name,"));
    // The window goes on: the next run works.
    bench.Run("SELECT name FROM people");
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 3);
  }

  void RunningAnEmptyNewTab() {
    Bench bench;
    // Fills the grid first, so that the checks below show the empty run clearing it.
    bench.form->Button2->click();
    bench.form->Button3->click();
    bench.form->PageControl1->setCurrentIndex(1);
    bench.form->Button2->click();
    // The caption was "Empty" until the run took it from the text, which has no characters.
    QCOMPARE(bench.form->PageControl1->tabText(1), QString());
    // An empty script is no error: the dataset opens, with no fields and no records.
    QVERIFY(bench.form->Quorvane1->Active());
    QCOMPARE(bench.form->Quorvane1->FieldCount(), 0);
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(bench.form->DBGrid1->model()->columnCount(), 0);
  }

  // Keys and modifiers travel as int because addColumn needs types known to Qt's meta-type system;
  // they are turned back just before the key is sent.
  void KeysThatPressRun_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter in Edit1") << "Edit1" << int(Qt::Key_Return) << 0;
    QTest::newRow("keypad Enter in Edit1") << "Edit1" << int(Qt::Key_Enter) << 0;
    // A real keyboard marks the keypad's keys with the keypad modifier.
    QTest::newRow("keypad Enter with its modifier in Edit1")
        << "Edit1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("keypad Enter with its modifier in the grid")
        << "DBGrid1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("F5 in the query memo") << "memo" << int(Qt::Key_F5) << 0;
    QTest::newRow("Ctrl+Return in the query memo")
        << "memo" << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("F5 in the log pane") << "Memo1" << int(Qt::Key_F5) << 0;
    QTest::newRow("Enter in the grid") << "DBGrid1" << int(Qt::Key_Return) << 0;
    QTest::newRow("Enter on Run") << "Button2" << int(Qt::Key_Return) << 0;
  }
  void KeysThatPressRun() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Bench bench;
    bench.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.form.get()));
    // The query memo is reached by its tab; the other widgets are found by object name.
    QWidget* target = focus == "memo" ? static_cast<QWidget*>(bench.form->TabMemo(0))
                                      : bench.form->findChild<QWidget*>(focus);
    QVERIFY(target);
    // Taken before the key press, because Return and Enter could also put a line break into the
    // memo.
    const std::string text = bench.form->TabMemo(0)->Text();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(bench.form->Quorvane1->Active());
    QCOMPARE(bench.form->DBGrid1->model()->rowCount(), 3);
    // The key ran the script and did not change it.
    QCOMPARE(bench.form->TabMemo(0)->Text(), text);
  }

  void EnterInTheQueryMemoIsALineBreak() {
    Bench bench;
    bench.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.form.get()));
    // The same key with Ctrl runs the script, as in KeysThatPressRun; on its own it is left to the
    // editor.
    QTest::keyClick(bench.form->TabMemo(0), Qt::Key_Return);
    QVERIFY(!bench.form->Quorvane1->Active());
  }

  void EnterOnAnotherButtonPressesThatButton() {
    Bench bench;
    bench.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.form.get()));
    QTest::keyClick(bench.form->Button3, Qt::Key_Return);
    // The key pressed New tab, which adds a second tab to the one loaded at the start, and did not
    // go on to Run.
    QCOMPARE(bench.form->PageControl1->count(), 2);
    QVERIFY(!bench.form->Quorvane1->Active());
  }

  // With no tab there is no script to run, so the keys have to keep to the same condition that
  // disables the Run button.
  void KeysDoNothingWithoutTabs() {
    ExeFolder exe;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTest::keyClick(form.Edit1, Qt::Key_F5);
    QVERIFY(!form.Quorvane1->Active());
  }
};

QTEST_MAIN(RunTest)
#include "run_test.moc"
