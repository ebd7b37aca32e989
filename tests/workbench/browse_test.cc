// Browse: the folder picker with the scripted dialog, chosen and cancelled.
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/error_box.h"
#include "support/scripted_shell.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::shell::ScriptedShell;
using qv::testing::ExeFolder;
using qv::testing::Latin1;

class BrowseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void ChoosingAFolderPutsItIntoTheBoxWithASlash() {
    ExeFolder exe;
    TForm1 form;
    ScriptedShell shell;
    // Declared after the shell it installs, so it is destroyed before that shell.
    qv::shell::ScopedShell installed(shell);
    // The user's part is queued before the click, because click() returns only after the whole
    // dialog has run: one change of selection, then /srv/db chosen.
    shell.Select("/srv/one");
    shell.Choose("/srv/db");
    form.Button1->click();
    QCOMPARE(shell.dialog_count, 1);
    QCOMPARE(form.Edit1->text(), QString("/srv/db/"));
    // The dialog opened on the box's folder, with the picker's defaults.
    QCOMPARE(shell.last_info.Title, std::string("Select folder"));
    QCOMPARE(shell.last_info.Flags, uint32_t(0));
    QCOMPARE(shell.last_info.Owner, static_cast<qv::shell::WindowHandle>(&form));
    QVERIFY(!shell.sent.empty());
    QCOMPARE(shell.sent[0].message, qv::shell::BFFM_SETSELECTIONA);
    // Nothing was typed into the box, so it still holds the folder the window started with, which
    // is exe.Db().
    QCOMPARE(shell.sent[0].lparam, qv::shell::MessageParam(exe.Db()));
    // No change handler: a change of selection sends nothing.
    QCOMPARE(shell.sent.size(), size_t(1));
  }

  void CancellingLeavesTheBoxAsItWas() {
    ExeFolder exe;
    TForm1 form;
    ScriptedShell shell;
    qv::shell::ScopedShell installed(shell);
    form.Edit1->setText("typed by hand");
    shell.Select("/srv/one");
    shell.Cancel();
    form.Button1->click();
    QCOMPARE(shell.dialog_count, 1);
    // The box's text goes to the dialog exactly as typed; the slash is added to a chosen folder,
    // not to the one the dialog opens on.
    QCOMPARE(shell.sent.at(0).lparam,
             qv::shell::MessageParam(std::string("typed by hand")));
    QCOMPARE(form.Edit1->text(), QString("typed by hand"));
  }

  void EightBitFoldersPassThroughUnchanged() {
    ExeFolder exe;
    TForm1 form;
    ScriptedShell shell;
    qv::shell::ScopedShell installed(shell);
    // Each accented letter is one Latin-1 byte on the shell's side and one QString character in
    // the box, so the test covers both directions. A hex escape swallows every hex digit after it;
    // here the slash, and below the "m", end it.
    form.Edit1->setText(Latin1("/data/caf\xe9/"));
    shell.Choose("/data/cr\xe8me");
    form.Button1->click();
    QCOMPARE(shell.sent.at(0).lparam,
             qv::shell::MessageParam(std::string("/data/caf\xe9/")));
    QCOMPARE(form.Edit1->text(), Latin1("/data/cr\xe8me/"));
  }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
