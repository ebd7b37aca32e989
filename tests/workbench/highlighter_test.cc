// The query memos' highlighter: what it colours is what the engine's own
// classification says, it follows the text as it is typed, and a tool tip
// on a marked word says why it is marked.
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

#include "app/workbench/dark_palette.h"
#include "app/workbench/sql_colours.h"
#include "app/workbench/sql_highlighter.h"
#include "workbench/workbench_fixture.h"

using qv::SqlClass;
using qv::app::SqlHighlighter;
using qv::app::TForm1;
using qv::testing::ExeFolder;
using qv::testing::FormatAt;

namespace {

// A dark desktop palette: light text on a near-black base.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
  return dark;
}

QPalette LightPalette() {
  QPalette light;
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  return light;
}

}  // namespace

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

  void ContrastIsTheWcagRatio() {
    using qv::app::ContrastRatio;
    QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(ContrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    // #767676 is the lightest grey that reads at 4.5 : 1 on white.
    QVERIFY(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) >= 4.5);
    QVERIFY(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
    // A colour that does not read is moved just far enough, on any base.
    for (const QColor& base : {QColor(Qt::white), QColor(0x77, 0x77, 0x77),
                               QColor(Qt::black), QColor(0x00, 0x2b, 0x36)}) {
      for (const QColor& wanted :
           {QColor(Qt::yellow), QColor(0x00, 0x3f, 0xa8), QColor(0x90, 0x90, 0x90)}) {
        QVERIFY(ContrastRatio(qv::app::Readable(wanted, base), base) >= 4.5);
      }
    }
  }

  void EveryMarkReadsOnLightAndDarkPalettes_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << LightPalette();
    QTest::newRow("dark") << DarkPalette();
    QTest::newRow("--dark") << qv::app::DarkPalette();
  }

  void EveryMarkReadsOnLightAndDarkPalettes() {
    QFETCH(QPalette, palette);
    ExeFolder exe;
    // One word of every class: keyword, piece, single-quoted, splitter,
    // comment, double-quoted phrase and the words an open quote drops.
    exe.Write("sql/query0.sql",
              "SELECT date FROM t WHERE a = '1-2' # c\r\n\"x\" \"open\r\n");
    TForm1 form;
    form.setPalette(palette);
    qv::TMemo* memo = form.TabMemo(0);
    auto* highlighter = memo->findChild<SqlHighlighter*>();
    const QColor base = memo->palette().color(QPalette::Base);
    QCOMPARE(base, palette.color(QPalette::Base));
    QSet<int> seen;
    const int end = memo->document()->characterCount() - 1;
    for (int place = 0; place < end; ++place) {
      const SqlClass kind = highlighter->ClassAt(place);
      // A line's end is not drawn.
      if (kind == SqlClass::kPlain ||
          memo->document()->characterAt(place) == QChar::ParagraphSeparator)
        continue;
      seen.insert(int(kind));
      const QTextCharFormat format = FormatAt(memo->document(), place);
      // A mark drawn on a background of its own is read against that.
      const QColor behind = format.hasProperty(QTextFormat::BackgroundBrush)
                                ? format.background().color()
                                : base;
      const double contrast = qv::app::ContrastRatio(format.foreground().color(), behind);
      QVERIFY2(contrast >= 4.5, qPrintable(QString("class %1 at %2: %3 : 1")
                                               .arg(int(kind))
                                               .arg(place)
                                               .arg(contrast, 0, 'f', 2)));
    }
    QCOMPARE(seen.size(), 7);
  }

  void ANewPaletteRecoloursTheMarks() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT a FROM t\r\n");
    TForm1 form;
    qv::TMemo* memo = form.TabMemo(0);
    form.setPalette(LightPalette());
    const QColor light = FormatAt(memo->document(), 0).foreground().color();
    form.setPalette(DarkPalette());
    const QColor dark = FormatAt(memo->document(), 0).foreground().color();
    QVERIFY(light != dark);
    QVERIFY(qv::app::ContrastRatio(dark, DarkPalette().color(QPalette::Base)) >= 4.5);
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
