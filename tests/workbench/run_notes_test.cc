// A run's notes in the window: the status line counts them and shows them
// as its tool tip, the log pane lists them below the log, and the tab that
// was run underlines the words they name, with the note as tool tip, until
// its text changes or the next run.
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

#include "app/workbench/sql_highlighter.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::SqlHighlighter;
using qv::testing::BoxCloser;
using qv::testing::FormatAt;
using qv::testing::Latin1;
using qv::testing::PeopleTable;

namespace {

const QString kLimitNote =
    "Note: statement 1 (SELECT name FROM people LIMIT 2): LIMIT 2 is passed over: "
    "SELECT shows up to 500 records";

struct Window : qv::testing::PeopleWindow {
  Window() : PeopleWindow(PeopleTable(), "SELECT name FROM people\r\n") {}
  SqlHighlighter* Highlighter(int tab) const {
    return form->TabMemo(tab)->findChild<SqlHighlighter*>();
  }
  // The status with the run's time taken out.
  QString Status() const { return qv::testing::WithoutTime(form->StatusLine->text()); }
  // The place in the active memo where `word` first starts.
  int PlaceOf(const QString& word) const { return Memo()->toPlainText().indexOf(word); }
  bool Underlined(int place) const {
    return FormatAt(Memo()->document(), place).underlineColor() ==
           QColor(0x1e, 0x90, 0xff);
  }
};

}  // namespace

class RunNotesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void ANoteShowsInStatusLineLogPaneAndTheWordsRun() {
    Window window;
    window.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    window.Run("SELECT name FROM people LIMIT 2");
    QCOMPARE(window.Status(), "3 records \u00B7 T ms \u00B7 1 note");
    QCOMPARE(window.form->StatusLine->toolTip(), kLimitNote);
    // The log stays as it is; the pane shows the note below it.
    const std::string log = window.form->Quorvane1->LogText();
    QVERIFY(!Latin1(log).contains("Note:"));
    QCOMPARE(Latin1(window.form->Memo1->Text()), Latin1(log) + kLimitNote + "\r\n");

    SqlHighlighter* highlighter = window.Highlighter(0);
    const int limit = window.PlaceOf("LIMIT 2");
    for (int place = limit; place < limit + 7; ++place) {
      QCOMPARE(highlighter->NoteAt(place), kLimitNote);
      QVERIFY2(window.Underlined(place), qPrintable(QString::number(place)));
    }
    QCOMPARE(highlighter->NoteAt(limit - 1), QString());
    QVERIFY(!window.Underlined(limit - 1));
    QCOMPARE(highlighter->NoteAt(limit + 7), QString());

    qv::testing::HoverForToolTip(window.Memo(), limit + 1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), kLimitNote);
  }

  void NotesCountAndOneLineEachWithTheirOwnMarks() {
    Window window;
    BoxCloser closer;
    // The note's words hold "t", which the highlighter marks as a piece of
    // a keyword: the tool tip over it says both.
    window.Run(
        "SELECT name FROM people LIMIT 2;\r\n"
        "SELECT name FROM people WHERE age > 1 AND t = 2");
    const std::vector<qv::Note>& notes = window.form->Quorvane1->Notes();
    QCOMPARE(notes.size(), size_t(2));
    QVERIFY2(window.Status().endsWith(" \u00B7 2 notes"), qPrintable(window.Status()));
    QCOMPARE(window.form->StatusLine->toolTip(),
             Latin1(notes[0].text) + "\n" + Latin1(notes[1].text));
    QVERIFY(Latin1(window.form->Memo1->Text())
                .endsWith(Latin1(notes[0].text + "\r\n" + notes[1].text + "\r\n")));
    const int t = window.PlaceOf("t = 2");
    QCOMPARE(window.Highlighter(0)->ToolTipAt(t),
             "Runs as T: a piece of a keyword is upper-cased\n" + Latin1(notes[1].text));
    QCOMPARE(window.Highlighter(0)->NoteAt(window.PlaceOf("LIMIT")), kLimitNote);
  }

  void MarksLieOnTheWordsAsRun_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("selection");
    const QString second = "SELECT name FROM people ORDER BY name DESC";
    // Each line break is two bytes in the text run and one place in the memo.
    QTest::newRow("after line breaks")
        << "SELECT name FROM people;\n\n" + second << false;
    // Run selection: the words count from where the selection starts.
    QTest::newRow("selection") << "SELECT 1;\n" + second << true;
  }
  void MarksLieOnTheWordsAsRun() {
    QFETCH(QString, script);
    QFETCH(bool, selection);
    Window window;
    window.Memo()->setPlainText(script);
    if (selection) {
      QTextCursor cursor(window.Memo()->document());
      cursor.setPosition(script.indexOf('\n') + 1);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      window.Memo()->setTextCursor(cursor);
      window.form->RunSelection();
    } else {
      window.form->Button2->click();
    }
    SqlHighlighter* highlighter = window.Highlighter(0);
    const int desc = window.PlaceOf("DESC");
    QVERIFY(highlighter->NoteAt(desc).contains("DESC is passed over"));
    QVERIFY(!highlighter->NoteAt(desc + 3).isEmpty());
    QCOMPARE(highlighter->NoteAt(desc - 1), QString());
    QCOMPARE(highlighter->NoteAt(desc + 4), QString());
  }

  void MarksGoWithAnEditAndNotesWithTheNextRun() {
    Window window;
    window.Run("SELECT name FROM people LIMIT 2");
    // An edit drops the marks, in the lines it did not touch too.
    const int limit = window.PlaceOf("LIMIT");
    QTextCursor cursor(window.Memo()->document());
    cursor.insertText("\n");
    QCOMPARE(window.Highlighter(0)->NoteAt(limit + 1), QString());
    QTRY_VERIFY(!window.Underlined(limit + 1));

    // A run without notes: status line and log pane as without notes at
    // all, and the marks of another tab's run go.
    window.Run("SELECT name FROM people LIMIT 2");
    QVERIFY(window.Underlined(limit));
    window.form->Button3->click();
    window.form->PageControl1->setCurrentIndex(1);
    window.Run("SELECT name FROM people");
    QCOMPARE(window.Status(), "3 records \u00B7 T ms");
    QCOMPARE(window.form->StatusLine->toolTip(), QString());
    QCOMPARE(window.form->Memo1->Text(), window.form->Quorvane1->LogText());
    QCOMPARE(window.Highlighter(0)->NoteAt(limit), QString());
    window.form->PageControl1->setCurrentIndex(0);
    QVERIFY(!window.Underlined(limit));
  }
};

QTEST_MAIN(RunNotesTest)
#include "run_notes_test.moc"
