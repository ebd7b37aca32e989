// The window's run history: every run is kept with its folder, outcome
// and records; the History list shows the window's and the shell's runs
// newest first and puts the chosen script into a new tab; the Browse
// button's menu offers the folders of the kept runs.
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/common/run_history.h"
#include "app/workbench/history_dialog.h"
#include "app/workbench/workbench_tools.h"
#include "platform/qt/error_box.h"
#include "support/modal_closer.h"
#include "workbench/workbench_fixture.h"

using qv::app::ReadRuns;
using qv::app::RunRecord;
using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::PeopleWindow;
using qv::testing::WhenModal;

namespace {

// Runs scripts from the window and checks what the run history keeps of them and how the window
// offers it again. The table holds Ann, 42, and Cy, 17, so that a condition such as age > 20 gives
// one record and a plain SELECT two. PeopleWindow supplies the program folder, the form and the
// active memo; ReadRuns and AppendRun work directly on the history file that the window uses,
// which lets a test check a run's record or add one from the shell. ReadRuns gives the oldest run
// first, while the History list and the Browse menu start with the newest.
std::string People() {
  return qv::testing::TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
      {{"1", "Ann", "42"}, {"2", "Cy", "17"}});
}

}  // namespace

class RunHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void EveryRunIsKeptWithItsFolderOutcomeAndRecords() {
    PeopleWindow window(People(), "SELECT * FROM people\r\n");
    window.Run("SELECT name FROM people WHERE age > 20");
    {
      BoxCloser closer;
      // The column nme does not exist. The failed run is kept too, with the error text as its
      // outcome.
      window.Run("SELECT nme FROM people");
    }
    window.Memo()->SetText("DELETE FROM people\r\nSELECT * FROM people");
    // Run selection keeps the selected text with CR LF between its lines, as the memo's own Text()
    // has it.
    window.Memo()->selectAll();
    window.form->RunSelection();
    // count(*) gives one record however many rows the run before has left in the table.
    window.Memo()->SetText("SELECT count(*) FROM people");
    window.form->RunFullSql();
    const std::vector<RunRecord> runs = ReadRuns(window.exe.RunHistory());
    QCOMPARE(runs.size(), size_t(4));
    QCOMPARE(runs[0].text, std::string("SELECT name FROM people WHERE age > 20"));
    QCOMPARE(runs[0].folder, window.exe.Db());
    QCOMPARE(runs[0].source, std::string("window"));
    QCOMPARE(runs[0].outcome, std::string("ok"));
    // Only Ann is over 20.
    QCOMPARE(runs[0].records, int64_t(1));
    QCOMPARE(runs[1].outcome, std::string("Error: Unknown word in SQL expression"));
    QCOMPARE(runs[2].text, std::string("DELETE FROM people\r\nSELECT * FROM people"));
    // A full-SQL read says so.
    QCOMPARE(runs[3].source, std::string("window full SQL"));
    QCOMPARE(runs[3].records, int64_t(1));
    QCOMPARE(runs[3].outcome, std::string("ok"));
  }

  void TheListPutsAPastScriptIntoANewTab() {
    PeopleWindow window(People(), "SELECT * FROM people\r\n");
    window.form->show();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.Run("SELECT name\r\nFROM people");
    // A run of the shell, in the same history.
    RunRecord shell;
    shell.time = 1767000000;
    shell.source = "shell";
    shell.folder = "/srv/other/";
    shell.outcome = "ok";
    shell.records = 2;
    shell.text = "SELECT age FROM people;\r\n";
    // Appended after the window's run, so it has to come out as row 0 of the list.
    QVERIFY(qv::app::AppendRun(window.exe.RunHistory(), shell));

    QStringList lines;
    QString preview;
    // Set up before the key press, because the dialog is modal and is dealt with while keyClick is
    // still under way. The lines and the preview are gathered inside and compared once it is
    // closed.
    WhenModal([&](QWidget* modal) {
      QCOMPARE(modal->objectName(), QString("HistoryDialog"));
      auto* list = modal->findChild<QListWidget*>("HistoryList");
      for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
      // The newest is chosen at first; the one before is opened.
      list->setCurrentRow(1);
      preview = modal->findChild<QPlainTextEdit*>("HistoryScript")->toPlainText();
      modal->findChild<QPushButton*>("OpenInNewTab")->click();
    });
    window.Memo()->setFocus();
    QTest::keyClick(window.Memo(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("/srv/other/") && lines[0].contains("shell") &&
                 lines[0].contains("2 records") &&
                 lines[0].endsWith("SELECT age FROM people;"),
             qPrintable(lines[0]));
    // An entry shows only the first line of its script: "SELECT name", without "FROM people".
    QVERIFY2(lines[1].contains(" \u00B7 ok \u00B7 2 records \u00B7 " +
                               QString::fromStdString(window.exe.Db())) &&
                 lines[1].endsWith("SELECT name"),
             qPrintable(lines[1]));
    // toPlainText() separates lines with LF; the new tab's Text() below gives the same script with
    // CR LF.
    QCOMPARE(preview, QString("SELECT name\nFROM people"));
    QTabWidget* tabs = window.form->PageControl1;
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window.Memo()->Text(), std::string("SELECT name\r\nFROM people"));
    // "SELECT name" is eleven characters, so the twelfth and last of the caption is the CR, and
    // the LF is cut off.
    QCOMPARE(tabs->tabText(1), QString("SELECT name\r"));
    // The folder box is left as it is.
    QCOMPARE(window.form->Edit1->text(), QString::fromStdString(window.exe.Db()));
  }

  void BrowsesMenuOffersTheFoldersOfKeptRuns() {
    PeopleWindow window(People(), "SELECT * FROM people\r\n");
    auto* tools = qv::app::ToolsOf(*window.form);
    std::unique_ptr<QMenu> menu = tools->BrowseMenu();
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    QVERIFY2(entries.contains("No runs kept yet"), qPrintable(entries.join(", ")));
    window.Run("SELECT * FROM people");
    // Qt takes a single & in a menu text as the mark of a shortcut letter; RecentFolders has to
    // return the path with the & as it is.
    window.exe.MakeFolder("data/b&c/");
    window.form->Edit1->setText(QString::fromStdString(window.exe.Path() + "data/b&c/"));
    {
      BoxCloser closer;
      // This folder has no people table, yet its runs are kept. Running twice shows that a folder
      // is offered once only.
      window.Run("SELECT * FROM people");
      window.Run("SELECT * FROM people");
    }
    // Newest first, each once; the folder box still starts as described.
    const QStringList folders = tools->RecentFolders();
    QCOMPARE(folders,
             (QStringList{QString::fromStdString(window.exe.Path() + "data/b&c/"),
                          QString::fromStdString(window.exe.Db())}));
    menu = tools->BrowseMenu();
    QAction* older = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromStdString(window.exe.Db())) older = action;
    }
    // A missing entry has to end the test here, before the pointer is used.
    QVERIFY(older);
    older->trigger();
    QCOMPARE(window.form->Edit1->text(), QString::fromStdString(window.exe.Db()));
    // A second window starts on the database folder, although the latest runs were made in
    // data/b&c/.
    TForm1 again;
    QCOMPARE(again.Edit1->text(), QString::fromStdString(window.exe.Db()));
  }
};

QTEST_MAIN(RunHistoryTest)
#include "run_history_test.moc"
