// Characters an 8-bit query file or script cannot hold: Save tabs and Run
// warn, naming the first one and its line, select it, and write or run
// nothing until the text is changed.
#include <QPushButton>
#include <QTabWidget>

#include "app/workbench/script_text.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::ExeFolder;

// Checks the guard at two levels: FindUnstorable directly on small strings, then through the
// buttons of a real window. Each window test fills an ExeFolder before it makes the form, so the
// tabs start from known files. A BoxCloser answers the modal warning and keeps its text, and the
// folder is then read back for stray writes.
class UnstorableTextTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void FindsTheFirstCharacterBeyondLatin1() {
    struct Case {
      QString text;
      char32_t code;
      int line;
      // Counts UTF-16 units from 0, while line counts from 1; -1 marks a text with nothing to
      // find.
      int position;
    };
    const Case cases[] = {
        {"caf\u00E9 \u00A0 fine", 0, 0, -1},
        {"a\n\u20AC", 0x20AC, 2, 2},
        {"x\u201Cy\u201D", 0x201C, 1, 1},
        {"SELECT\u2029'a\u2013b'", 0x2013, 2, 9},
        {QString("a") + QString::fromUcs4(U"\U0001F600", 1), 0x1F600, 1, 1},
    };
    for (const Case& c : cases) {
      const auto found = qv::app::FindUnstorable(c.text);
      if (c.position < 0) {
        QVERIFY2(!found, qPrintable(c.text));
        continue;
      }
      QVERIFY2(found, qPrintable(c.text));
      QCOMPARE(uint(found->code), uint(c.code));
      QCOMPARE(found->line, c.line);
      QCOMPARE(found->position, c.position);
    }
  }

  void SaveTabsWarnsAndWritesNothing() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    TForm1 form;
    // This edit could be stored, so query0.sql staying as it was shows that one bad tab holds back
    // the others too.
    form.TabMemo(0)->SetText("SELECT 'new'");
    form.TabMemo(1)->setPlainText("SELECT 1\nWHERE price = '5 \u20AC'");
    // Must exist before the click, which blocks in the modal box until the timer closes it.
    BoxCloser closer;
    form.Button4->click();
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("UnstorableBox"));
    QCOMPARE(
        closer.boxes[0].text,
        QString("Tab 2 (query1.sql): Line 2 holds \u201C\u20AC\u201D (U+20AC), which an "
                "8-bit query file cannot hold. Nothing was saved."));
    // Neither tab was written; the character is shown and selected.
    QCOMPARE(exe.Read("sql/query0.sql"), std::string("SELECT 0\r\n"));
    QCOMPARE(exe.Read("sql/query1.sql"), std::string("SELECT 1\r\n"));
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    QCOMPARE(form.TabMemo(1)->textCursor().selectedText(), QString("\u20AC"));

    // Once the character is gone, Save tabs writes.
    form.TabMemo(1)->setPlainText("SELECT 1\nWHERE price = '5 EUR'");
    form.Button4->click();
    // The closer keeps earlier boxes, so a count still at 1 means no second warning.
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(exe.Read("sql/query1.sql"),
             std::string("SELECT 1\r\nWHERE price = '5 EUR'\r\n"));
  }

  void RunWarnsAndRunsNothing() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    // Gives the table a folder to land in, so the missing t.xml below means something.
    exe.MakeFolder("data/testdb");
    TForm1 form;
    form.TabMemo(0)->setPlainText("CREATE TABLE t (a \u2013 b)");
    BoxCloser closer;
    form.Button2->click();
    QCOMPARE(closer.boxes.size(), size_t(1));
    QVERIFY2(closer.boxes[0].text.contains("Line 1 holds \u201C\u2013\u201D (U+2013)"),
             qPrintable(closer.boxes[0].text));
    QVERIFY(closer.boxes[0].text.endsWith("Nothing was run."));
    QVERIFY(!form.Quorvane1->Active());
    QVERIFY(!exe.Exists("data/testdb/t.xml"));
  }
};

QTEST_MAIN(UnstorableTextTest)
#include "unstorable_text_test.moc"
