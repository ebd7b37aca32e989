// Find and replace in the active tab, go to line, and the cursor's place
// in the status line: a search goes round the text's end, honours case
// and whole words, Replace All is one undo step and never replaces its
// own replacement, and the keys open what they name.
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "app/workbench/find_dialog.h"
#include "app/workbench/status_label.h"
#include "app/workbench/text_search.h"
#include "app/workbench/workbench_tools.h"
#include "platform/qt/error_box.h"
#include "support/modal_closer.h"
#include "workbench/workbench_fixture.h"

using qv::app::FindText;
using qv::app::ReplaceAll;
using qv::app::SearchOptions;
using qv::app::TForm1;
using qv::testing::ExeFolder;
using qv::testing::WhenModal;

namespace {

// The selected span of `memo` as [start, end).
QPair<int, int> Selected(const QPlainTextEdit& memo) {
  const QTextCursor cursor = memo.textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

void PutCursor(QPlainTextEdit& memo, int place) {
  QTextCursor cursor(memo.document());
  cursor.setPosition(place);
  memo.setTextCursor(cursor);
}

}  // namespace

class FindReplaceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void FindGoesRoundAndHonoursItsOptions_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("match_case");
    QTest::addColumn<bool>("whole_words");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("found");  // -1: none
    //            0         1         2         3
    //            0123456789012345678901234567890123456
    // the text: "SELECT name FROM t\nWHERE name = 'Name'"
    QTest::newRow("next") << 0 << "name" << false << false << false << 7;
    QTest::newRow("after the first") << 8 << "name" << false << false << false << 25;
    QTest::newRow("any case") << 26 << "name" << false << false << false << 33;
    QTest::newRow("round the end") << 34 << "name" << false << false << false << 7;
    QTest::newRow("match case skips Name") << 26 << "name" << true << false << false << 7;
    QTest::newRow("backwards") << 25 << "name" << false << false << true << 7;
    QTest::newRow("backwards round the start")
        << 3 << "name" << false << false << true << 33;
    QTest::newRow("part of a word") << 0 << "ELEC" << false << false << false << 1;
    QTest::newRow("whole words only") << 0 << "ELEC" << false << true << false << -1;
    QTest::newRow("absent") << 0 << "nope" << false << false << false << -1;
    QTest::newRow("empty") << 0 << "" << false << false << false << -1;
  }

  void FindGoesRoundAndHonoursItsOptions() {
    QFETCH(int, from);
    QFETCH(QString, what);
    QFETCH(bool, match_case);
    QFETCH(bool, whole_words);
    QFETCH(bool, backwards);
    QFETCH(int, found);
    qv::TMemo memo;
    memo.setPlainText("SELECT name FROM t\nWHERE name = 'Name'");
    PutCursor(memo, from);
    const bool hit =
        FindText(memo, what, SearchOptions{match_case, whole_words, backwards});
    QCOMPARE(hit, found >= 0);
    if (hit)
      QCOMPARE(Selected(memo), qMakePair(found, found + int(what.size())));
    else
      QCOMPARE(Selected(memo), qMakePair(from, from));
  }

  void ReplaceAllIsOneUndoStepAndReplacesOnlyWhatWasThere() {
    qv::TMemo memo;
    memo.setPlainText("a aa a\na");
    // The replacement holds what is searched for: each place once.
    QCOMPARE(ReplaceAll(memo, "a", "ba", SearchOptions{}), 5);
    QCOMPARE(memo.toPlainText(), QString("ba baba ba\nba"));
    QCOMPARE(ReplaceAll(memo, "BA", "x", SearchOptions{false, true, false}), 3);
    QCOMPARE(memo.toPlainText(), QString("x baba x\nx"));
    memo.undo();
    QCOMPARE(memo.toPlainText(), QString("ba baba ba\nba"));
    memo.undo();
    QCOMPARE(memo.toPlainText(), QString("a aa a\na"));
    QCOMPARE(ReplaceAll(memo, "zz", "y", SearchOptions{}), 0);
  }

  void TheDialogFindsAndReplacesInTheActiveTab() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT a FROM t\r\n");
    exe.Write("sql/query1.sql", "SELECT b FROM t WHERE b = 'b'\r\n");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.PageControl1->setCurrentIndex(1);
    qv::TMemo* memo = form.TabMemo(1);
    // The selected word is what Ctrl+F looks for.
    QTextCursor cursor(memo->document());
    cursor.setPosition(7);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    qv::app::FindDialog* finder = qv::app::ToolsOf(form)->Finder();
    QVERIFY(finder && finder->isVisible());
    QCOMPARE(finder->windowTitle(), QString("Find"));
    QCOMPARE(finder->What(), QString("b"));
    QVERIFY(!finder->with_->isVisible());
    // F3 in the memo finds the next place, Shift+F3 the one before.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_F3);
    QCOMPARE(Selected(*memo), qMakePair(22, 23));
    QTest::keyClick(memo, Qt::Key_F3);
    QCOMPARE(Selected(*memo), qMakePair(27, 28));
    QTest::keyClick(memo, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(Selected(*memo), qMakePair(22, 23));

    // Ctrl+H shows the replacement; Replace replaces the selected place
    // and selects the next; Replace all does the rest.
    QTest::keyClick(memo, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(finder->windowTitle(), QString("Replace"));
    QVERIFY(finder->with_->isVisible());
    finder->what_->setText("b");
    finder->with_->setText("c");
    finder->whole_words_->setChecked(true);
    QVERIFY(finder->Replace());
    QCOMPARE(memo->toPlainText(), QString("SELECT b FROM t WHERE c = 'b'\n"));
    QCOMPARE(Selected(*memo), qMakePair(27, 28));
    QCOMPARE(finder->ReplaceEverywhere(), 2);
    QCOMPARE(finder->Result(), QString("2 places replaced"));
    QCOMPARE(memo->toPlainText(), QString("SELECT c FROM t WHERE c = 'c'\n"));
    // The other tab is untouched; what is not there is said so.
    QCOMPARE(form.TabMemo(0)->toPlainText(), QString("SELECT a FROM t\n"));
    finder->what_->setText("zzz");
    QVERIFY(!finder->FindNext());
    QCOMPARE(finder->Result(), QString("\"zzz\" was not found"));
  }

  void GoToLineAndTheCursorsPlaceInTheStatusLine() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT a\r\nFROM t\r\nWHERE a = 1\r\n");
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* status = qobject_cast<qv::app::StatusLabel*>(form.StatusLine);
    QVERIFY(status);
    QCOMPARE(status->Place(), QString("Ln 1, Col 1"));
    qv::TMemo* memo = form.TabMemo(0);
    PutCursor(*memo, 12);
    QCOMPARE(status->Place(), QString("Ln 2, Col 4"));

    // Ctrl+G asks for the line, within the text's lines.
    int maximum = 0;
    WhenModal([&maximum](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      QVERIFY(dialog);
      maximum = dialog->intMaximum();
      dialog->setIntValue(3);
      dialog->accept();
    });
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(maximum, 4);  // the empty line after the last CR LF
    QCOMPARE(memo->textCursor().position(), 16);
    QCOMPARE(status->Place(), QString("Ln 3, Col 1"));
    QCOMPARE(qv::app::GoToLine(*memo, 99), 4);
    QCOMPARE(qv::app::GoToLine(*memo, -5), 1);

    // The place is the active tab's; the run's status stays beside it.
    form.PageControl1->setCurrentIndex(1);
    QCOMPARE(status->Place(), QString("Ln 1, Col 1"));
    qv::testing::BoxCloser closer;
    form.Button2->click();
    QVERIFY(status->text().contains(" ms"));
    // The run selected the failing statement; the place follows.
    QCOMPARE(status->Place(), QString("Ln 1, Col 9"));
  }
};

QTEST_MAIN(FindReplaceTest)
#include "find_replace_test.moc"
