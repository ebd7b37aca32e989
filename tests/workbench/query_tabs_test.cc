// Query tabs: loading them from sql/query<N>.sql at start, their captions,
// New tab and Save tabs, and Run's dependence on a tab being there.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/workbench/page_control.h"
#include "app/workbench/workbench_tools.h"
#include "platform/fault_injection.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::ExeFolder;
using qv::testing::Latin1;

// Builds the window over a prepared program folder and checks the query tabs against the files in
// it. The files have to be written before TForm1 is constructed, because the constructor loads the
// tabs; from then on the tests click Button3 for a new tab and Button4 to save, and look at
// PageControl1, the tab memos and the files. A tab's position is the number in its file name, and
// this ties loading, adding and saving together. Where an error box is expected, a BoxCloser is
// put in place before the step that raises it, and its list is read afterwards.
class QueryTabsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void LoadsTabsUpToTheFirstMissingNumber_data() {
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<int>("tabs");
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("0 and 1") << QList<int>{0, 1} << 2;
    QTest::newRow("0 to 2") << QList<int>{0, 1, 2} << 3;
    // Number 2 is missing, so loading ends after two tabs and query3.sql is not picked up.
    QTest::newRow("gap after 1") << QList<int>{0, 1, 3} << 2;
    // Counting starts at 0: without query0.sql the files 1 and 2 give no tab at all.
    QTest::newRow("no 0") << QList<int>{1, 2} << 0;
  }
  void LoadsTabsUpToTheFirstMissingNumber() {
    QFETCH(QList<int>, files);
    QFETCH(int, tabs);
    ExeFolder exe;
    // Made explicitly so that the row "none" has an empty sql folder; the case without the folder
    // is WithoutTabsRunIsDisabledUntilNewTab.
    exe.MakeFolder("sql");
    for (int n : files) {
      exe.Write("sql/query" + std::to_string(n) + ".sql",
                "SELECT * FROM t" + std::to_string(n) + "\r\n");
    }
    TForm1 form;
    QCOMPARE(form.PageControl1->count(), tabs);
    for (int n = 0; n < tabs; ++n) {
      QCOMPARE(form.TabMemo(n)->Text(), "SELECT * FROM t" + std::to_string(n) + "\r\n");
    }
    // QTabWidget reports -1 when it has no pages; otherwise the first tab is the chosen one.
    QCOMPARE(form.PageControl1->currentIndex(), tabs > 0 ? 0 : -1);
    // The folder box is filled in the rows without tabs too: running out of files is a normal end
    // of loading, unlike the read error in AnUnreadableQueryFileStopsLoadingThere.
    QCOMPARE(form.Edit1->text(), Latin1(exe.Path() + "data/testdb/"));
    QVERIFY(!form.Button5->isEnabled());
    QCOMPARE(form.Button2->isEnabled(), tabs > 0);
  }

  // The caption is cut from the loaded text, so the twelve characters include CR and LF; `shown`
  // is what ShownCaption makes of it, with a space for a line break.
  void CaptionIsTheFirstTwelveCharacters_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("long first line")
        << QByteArray("SELECT name FROM people\r\n") << QString("SELECT name ")
        << QString("SELECT name ");
    QTest::newRow("four characters and the line break")
        << QByteArray("abcd\r\n") << QString("abcd\r\n") << QString("abcd ");
    // Loading ends the last line with CR LF, so four bytes in the file give a caption of six
    // characters.
    QTest::newRow("no final line break")
        << QByteArray("abcd") << QString("abcd\r\n") << QString("abcd ");
    // Nine bytes become twelve characters once the three line breaks are CR LF, so the whole text
    // just fits.
    QTest::newRow("LF lines become CR LF")
        << QByteArray("ab\ncd\nef\n") << QString("ab\r\ncd\r\nef\r\n")
        << QString("ab cd ef ");
    // No line break is added to an empty text, and the file still counts as a tab.
    QTest::newRow("empty file") << QByteArray() << QString() << QString();
    // One byte is one character here: "caf\xe9 " is five, "cr\xe8me " six more, and the "b" is the
    // twelfth.
    QTest::newRow("8-bit characters") << QByteArray("caf\xe9 cr\xe8me br\xfbl\xe9")
                                      << QString::fromLatin1("caf\xe9 cr\xe8me b")
                                      << QString::fromLatin1("caf\xe9 cr\xe8me b");
  }
  void CaptionIsTheFirstTwelveCharacters() {
    QFETCH(QByteArray, file);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    ExeFolder exe;
    exe.Write("sql/query0.sql", file.toStdString());
    TForm1 form;
    QCOMPARE(form.PageControl1->count(), 1);
    QCOMPARE(form.PageControl1->tabText(0), caption);
    // The tab shows the caption on one line.
    QCOMPARE(qv::app::ShownCaption(caption), shown);
  }

  void NewTabThenSaveWritesTheNextQueryFile() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT * FROM a\r\n");
    exe.Write("sql/query1.sql", "SELECT *\nFROM b");  // saved back as CR LF lines
    // With number 2 free this file is not loaded. The new third tab is saved as query2.sql, and
    // this one has to come through the save untouched.
    exe.Write("sql/query3.sql", "beyond the tabs\r\n");
    TForm1 form;
    // Moving off the first tab lets the check below tell that New tab leaves the choice alone.
    form.PageControl1->setCurrentIndex(1);
    form.Button3->click();
    QCOMPARE(form.PageControl1->count(), 3);
    QCOMPARE(form.PageControl1->tabText(2), QString("Empty"));
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    QCOMPARE(form.TabMemo(2)->Text(), std::string());
    form.TabMemo(2)->SetText("SELECT caf\xe9\r\nFROM c");
    form.Button4->click();
    QCOMPARE(exe.Read("sql/query0.sql"), std::string("SELECT * FROM a\r\n"));
    // The bare LF and the missing final line break were both made CR LF, and that is the form
    // saved.
    QCOMPARE(exe.Read("sql/query1.sql"), std::string("SELECT *\r\nFROM b\r\n"));
    QCOMPARE(exe.Read("sql/query2.sql"), std::string("SELECT caf\xe9\r\nFROM c\r\n"));
    QCOMPARE(exe.Read("sql/query3.sql"), std::string("beyond the tabs\r\n"));
    // Saving does not refresh captions; only loading and Run do.
    QCOMPARE(form.PageControl1->tabText(2), QString("Empty"));
  }

  void WithoutTabsRunIsDisabledUntilNewTab() {
    ExeFolder exe;
    TForm1 form;
    QCOMPARE(form.PageControl1->count(), 0);
    QVERIFY(!form.Button2->isEnabled());
    form.Button3->click();
    QCOMPARE(form.PageControl1->count(), 1);
    QCOMPARE(form.PageControl1->currentIndex(), 0);
    QVERIFY(form.Button2->isEnabled());
    // The first page added to an empty QTabWidget becomes the current one; a second leaves the
    // choice where it was.
    form.Button3->click();
    QCOMPARE(form.PageControl1->currentIndex(), 0);
  }

  void AnUnreadableQueryFileStopsLoadingThere() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    BoxCloser closer;
    // Declared outside the block so that the form outlives the fault scope: reads fail only while
    // the form is being built.
    std::unique_ptr<TForm1> form;
    {
      qv::fault::Scope scope;
      qv::fault::FailEvery(qv::fault::Op::kRead, EIO);
      form = std::make_unique<TForm1>();
    }
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("ErrorBox"));
    QVERIFY2(closer.boxes[0].text.contains("query0.sql"),
             qPrintable(closer.boxes[0].text));
    // The failing tab is there, empty and without a caption; nothing after
    // it was loaded and the rest of the start was not done.
    QCOMPARE(form->PageControl1->count(), 1);
    QCOMPARE(form->TabMemo(0)->Text(), std::string());
    QCOMPARE(form->PageControl1->tabText(0), QString());
    QCOMPARE(form->Edit1->text(), QString("Please browse the path of database"));
    // Run depends on a tab being there, not on its file having been read.
    QVERIFY(form->Button2->isEnabled());
  }

  void SaveWithoutSqlFolderShowsTheErrorAndCreatesNothing() {
    ExeFolder exe;
    TForm1 form;
    form.Button3->click();
    // Two tabs but one box, naming query0.sql: saving stops at the first file that fails.
    form.Button3->click();
    BoxCloser closer;
    form.Button4->click();
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("ErrorBox"));
    QVERIFY2(closer.boxes[0].text.contains("query0.sql"),
             qPrintable(closer.boxes[0].text));
    QVERIFY(!exe.Exists("sql"));
  }

  void SaveThatCannotWriteKeepsTheOldQueryFileWhole() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT * FROM kept\r\n");
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    TForm1 form;
    form.TabMemo(0)->SetText(std::string(20000, 'x'));
    BoxCloser closer;
    {
      qv::fault::Scope scope;
      // As the write of query0.sql fails, query1.sql is not tried, which is why a single box is
      // expected.
      qv::fault::FailEvery(qv::fault::Op::kWrite, ENOSPC);
      form.Button4->click();
    }
    QCOMPARE(closer.boxes.size(), size_t(1));
    QVERIFY2(closer.boxes[0].text.contains("query0.sql"),
             qPrintable(closer.boxes[0].text));
    QCOMPARE(exe.Read("sql/query0.sql"), std::string("SELECT * FROM kept\r\n"));
    QCOMPARE(exe.Read("sql/query1.sql"), std::string("SELECT 1\r\n"));
    // Hidden files are listed as well, so a temporary file left behind by the failed save would
    // show up here.
    QCOMPARE(QDir(QString::fromStdString(exe.Path() + "sql"))
                 .entryList(QDir::Files | QDir::Hidden),
             QStringList({"query0.sql", "query1.sql"}));
  }

  void ATabThatDiffersFromItsFileIsMarkedItsCaptionKept() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    TForm1 form;
    QCoreApplication::processEvents();
    auto* tools = qv::app::ToolsOf(form);
    // Reads the marks afresh at each call, one per tab in tab order, so a new tab lengthens the
    // list.
    auto marks = [&] {
      QList<bool> marked;
      for (int n = 0; n < form.PageControl1->count(); ++n)
        marked << tools->MarkedUnsaved(n);
      return marked;
    };
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(marks(), (QList<bool>{false, false}));
    // Typing marks the tab; typing it back as it was takes the mark off.
    QTextCursor cursor(form.TabMemo(1)->document());
    // The cursor stands at the start of the document, so the text becomes "xSELECT 1". Editing
    // through the document puts the change on the undo stack, which undo() below needs.
    cursor.insertText("x");
    QCOMPARE(marks(), (QList<bool>{false, true}));
    QCOMPARE(form.PageControl1->tabText(1), QString("SELECT 1\r\n"));
    form.TabMemo(1)->undo();
    QCOMPARE(marks(), (QList<bool>{false, false}));
    // A new tab has no file yet.
    form.Button3->click();
    QCoreApplication::processEvents();
    QCOMPARE(marks(), (QList<bool>{false, false, true}));
    QCOMPARE(form.PageControl1->tabText(2), QString("Empty"));
    form.TabMemo(0)->SetText("SELECT 00");
    QCOMPARE(marks(), (QList<bool>{true, false, true}));
    // Save tabs takes every mark off.
    form.Button4->click();
    QCOMPARE(marks(), (QList<bool>{false, false, false}));
    // The memo was given "SELECT 00" without a line break; the file gets one, and the tab still
    // counts as saved.
    QCOMPARE(exe.Read("sql/query0.sql"), std::string("SELECT 00\r\n"));
  }
};

// QTEST_MAIN creates the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in a .cc file.
QTEST_MAIN(QueryTabsTest)
#include "query_tabs_test.moc"
