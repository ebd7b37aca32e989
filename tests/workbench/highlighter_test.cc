// The query memos' highlighter: what it colours is what the engine's own
// classification says, it follows the text as it is typed, and a tool tip
// on a marked word says why it is marked.
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

#include "app/workbench/sql_highlighter.h"
#include "workbench/workbench_fixture.h"

using qv::SqlClass;
using qv::app::SqlHighlighter;
using qv::app::TForm1;
using qv::testing::ExeFolder;
using qv::testing::FormatAt;

class HighlighterTest : public QObject {
  Q_OBJECT

 private slots:
  void EveryQueryMemoColoursWhatTheEngineSees() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT * FROM t\r\n");
    TForm1 form;
    form.Button3->click();
    for (int tab = 0; tab < 2; ++tab) {
      qv::TMemo* memo = form.TabMemo(tab);
      auto* highlighter = memo->findChild<SqlHighlighter*>();
      QVERIFY(highlighter);
      // Two lines: a field named date, a value split at its "-", a
      // comment, then a keyword on the next line.
      memo->setPlainText("select date, '1-2' # c\nFROM t");
      struct Mark {
        int place;
        SqlClass kind;
      };
      const Mark marks[] = {
          {0, SqlClass::kKeyword},       {7, SqlClass::kKeywordPiece},
          {11, SqlClass::kPlain},        {13, SqlClass::kSingleQuoted},
          {15, SqlClass::kSplitter},     {19, SqlClass::kComment},
          {21, SqlClass::kComment},      {23, SqlClass::kKeyword},
          {28, SqlClass::kKeywordPiece},
      };
      for (const Mark& mark : marks) {
        QCOMPARE(int(highlighter->ClassAt(mark.place)), int(mark.kind));
        const bool coloured = FormatAt(memo->document(), mark.place)
                                  .hasProperty(QTextFormat::ForegroundBrush);
        QVERIFY2(coloured == (mark.kind != SqlClass::kPlain),
                 qPrintable(QString::number(mark.place)));
      }
      // A comment typed on the first line ends at its line feed, which it
      // takes along: the word before it joins the next line's FROM, which
      // is no keyword any more, so that line is coloured again too.
      memo->setPlainText("select date, 'a'\nFROM t where d = '2004-01-05'");
      QTextCursor cursor(memo->document());
      cursor.setPosition(0);
      cursor.insertText("x#");
      QCOMPARE(int(highlighter->ClassAt(1)), int(SqlClass::kComment));
      QCOMPARE(int(highlighter->ClassAt(19)), int(SqlClass::kPlain));  // xFROM
      QCOMPARE(FormatAt(memo->document(), 20).hasProperty(QTextFormat::ForegroundBrush),
               false);
    }
  }

  void ToolTipsSayWhyAWordIsMarked() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT * FROM t WHERE x = '1-2;3'\r\n");
    TForm1 form;
    auto* highlighter = form.TabMemo(0)->findChild<SqlHighlighter*>();
    QCOMPARE(highlighter->ReasonAt(0), QString());  // a keyword says nothing
    QCOMPARE(highlighter->ReasonAt(14),
             QString("Runs as T: a piece of a keyword is upper-cased"));
    QVERIFY(highlighter->ReasonAt(28).startsWith("Cuts the value apart here"));
    QVERIFY(highlighter->ReasonAt(30).startsWith("Ends the statement here"));

    // The tool tip event over the word shows the reason.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qv::TMemo* memo = form.TabMemo(0);
    qv::testing::HoverForToolTip(memo, 14);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("Runs as T: a piece of a keyword is upper-cased"));
  }

  void TypingIntoALongScriptColoursOnlyWhatChanged() {
    ExeFolder exe;
    TForm1 form;
    form.Button3->click();
    qv::TMemo* memo = form.TabMemo(0);
    QString script;
    while (script.size() < 100000)
      script += "SELECT name, date FROM t WHERE city = 'Rome';\n";
    memo->setPlainText(script);
    auto* highlighter = memo->findChild<SqlHighlighter*>();
    // A character typed in the middle colours its own line again, not the
    // two thousand after it; one that opens a quote colours the rest.
    QTextCursor cursor(memo->document());
    cursor.setPosition(50000);
    int before = highlighter->LinesColoured();
    cursor.insertText("x");
    QVERIFY(highlighter->LinesColoured() - before <= 2);
    before = highlighter->LinesColoured();
    cursor.insertText("'");
    QVERIFY(highlighter->LinesColoured() - before > 1000);
    cursor.deletePreviousChar();
    QCOMPARE(int(highlighter->ClassAt(memo->document()->characterCount() - 6)),
             int(SqlClass::kSingleQuoted));
  }
};

QTEST_MAIN(HighlighterTest)
#include "highlighter_test.moc"
